#pragma once
// The "推荐" tab: mixed items of every content type from "/home", paged by excluded ids and then
// by number. After the first guide page closes it points the second one at its first row's share
// button.

#include "cells/MyTableViewCell.h"
#include "cells/MyTableViewCellDelegate.h"
#include "feeds/ChannelFeedScreen.h"
#include "kit/foundation/NotificationCenter.h"

namespace mirthly {

class RecommendViewController : public ChannelFeedScreen, public MyTableViewCellDelegate {
 public:
  RecommendViewController();

  void viewDidLoad() override;
  // "getPoint": the second guide page, once.
  void getPoint();

  void like(MyTableViewCell& cell) override { likeRow(cell); }
  void dislike(MyTableViewCell& cell) override { dislikeRow(cell); }
  void comment(MyTableViewCell& cell) override { commentRow(cell); }
  void share(MyTableViewCell& cell) override { shareRow(cell); }
  void playVideo(MyTableViewCell& cell) override { playVideoRow(cell); }
  void reloadCellAtIndex(long index) override { ChannelFeedScreen::reloadCellAtIndex(index); }
  void enterTagPage(const kit::Json& tagRecord) override {
    ChannelFeedScreen::enterTagPage(tagRecord);
  }

 private:
  kit::ObserverToken getPointObserver_;
};

}  // namespace mirthly
