#pragma once
// The tag page: the items of one tag from "/Tag", new ones appended at the end. Made for every
// tap on a tag and pushed; it has a back button, its own banner view, and refreshes each time it
// comes into view (after the push and after every return to it).

#include <string>

#include "cells/TagTableViewCell.h"
#include "cells/TagTableViewCellDelegate.h"
#include "feeds/ChannelFeedScreen.h"
#include "kit/controls/AdBannerView.h"
#include "kit/foundation/DelayedCall.h"

namespace mirthly {

class TagViewController : public ChannelFeedScreen, public TagTableViewCellDelegate {
 public:
  // Seconds after each appearance before the refresh starts.
  static constexpr double kRefreshDelay = 0.1;

  // A `TagRecord`'s "Tag_ID" (sent as "tagid") and "Tag_Key" (the title).
  TagViewController(std::string tagId, std::string tag);

  void viewDidLoad() override;
  void initnavigationBar();
  // The back button: pops the page.
  void back();
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  // The page's own banner view.
  void initAdView() override;

  const std::string& tag() const { return tag_; }

  void like(TagTableViewCell& cell) override { likeRow(cell); }
  void dislike(TagTableViewCell& cell) override { dislikeRow(cell); }
  void comment(TagTableViewCell& cell) override { commentRow(cell); }
  void share(TagTableViewCell& cell) override { shareRow(cell); }
  void playVideo(TagTableViewCell& cell) override { playVideoRow(cell); }
  void reloadCellAtIndex(long index) override { ChannelFeedScreen::reloadCellAtIndex(index); }
  void enterTagPage(const kit::Json& tagRecord) override {
    ChannelFeedScreen::enterTagPage(tagRecord);
  }

 protected:
  std::string tagId() const override { return tagId_; }

 private:
  std::string tagId_;
  std::string tag_;
  kit::DelayedCall refreshStart_;
};

}  // namespace mirthly
