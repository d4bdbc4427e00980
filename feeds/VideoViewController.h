#pragma once
// The "视频" tab: videos from "/video", paged by number; a cover tap opens the video page.

#include "cells/VideoTableViewCell.h"
#include "cells/VideoTableViewCellDelegate.h"
#include "feeds/ChannelFeedScreen.h"

namespace mirthly {

class VideoViewController : public ChannelFeedScreen, public VideoTableViewCellDelegate {
 public:
  VideoViewController();

  void like(VideoTableViewCell& cell) override { likeRow(cell); }
  void dislike(VideoTableViewCell& cell) override { dislikeRow(cell); }
  void comment(VideoTableViewCell& cell) override { commentRow(cell); }
  void share(VideoTableViewCell& cell) override { shareRow(cell); }
  void playVideo(VideoTableViewCell& cell) override { playVideoRow(cell); }
  void enterTagPage(const kit::Json& tagRecord) override {
    ChannelFeedScreen::enterTagPage(tagRecord);
  }
};

}  // namespace mirthly
