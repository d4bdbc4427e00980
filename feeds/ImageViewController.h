#pragma once
// The "图片" tab: pictures and GIFs from "/image", paged by number; a GIF started in one row stops
// the others.

#include "cells/ImageTableViewCell.h"
#include "cells/ImageTableViewCellDelegate.h"
#include "feeds/ChannelFeedScreen.h"

namespace mirthly {

class ImageViewController : public ChannelFeedScreen, public ImageTableViewCellDelegate {
 public:
  ImageViewController();

  void like(ImageTableViewCell& cell) override { likeRow(cell); }
  void dislike(ImageTableViewCell& cell) override { dislikeRow(cell); }
  void comment(ImageTableViewCell& cell) override { commentRow(cell); }
  void share(ImageTableViewCell& cell) override { shareRow(cell); }
  void reloadCellAtIndex(long index) override { ChannelFeedScreen::reloadCellAtIndex(index); }
  void enterTagPage(const kit::Json& tagRecord) override {
    ChannelFeedScreen::enterTagPage(tagRecord);
  }
};

}  // namespace mirthly
