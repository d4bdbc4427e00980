#pragma once
// The "段子" tab: text jokes from "/paragraph", paged by number; rows show the list records
// themselves.

#include "cells/ParagraphTableViewCell.h"
#include "cells/ParagraphTableViewCellDelegate.h"
#include "feeds/ChannelFeedScreen.h"

namespace mirthly {

class ParagraphViewController : public ChannelFeedScreen, public ParagraphTableViewCellDelegate {
 public:
  ParagraphViewController();

  void like(ParagraphTableViewCell& cell) override { likeRow(cell); }
  void dislike(ParagraphTableViewCell& cell) override { dislikeRow(cell); }
  void comment(ParagraphTableViewCell& cell) override { commentRow(cell); }
  void share(ParagraphTableViewCell& cell) override { shareRow(cell); }
  void enterTagPage(const kit::Json& tagRecord) override {
    ChannelFeedScreen::enterTagPage(tagRecord);
  }
};

}  // namespace mirthly
