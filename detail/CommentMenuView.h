#pragma once
// The small menu beside a comment row: "评论" (reply to it) and "举报" (report it) on a clear
// backdrop over the whole screen. A choice tells the delegate, then the menu fades out and
// removes itself; a tap anywhere else only closes it. The detail screen hears of every close
// (commentMenuDidClose), so a reply target chosen for this menu does not outlive it.

#include <memory>

#include "kit/ui/Button.h"
#include "kit/ui/View.h"

namespace mirthly {

class CommentMenuViewDelagate {
 public:
  virtual ~CommentMenuViewDelagate() = default;
  virtual void reportCommment() = 0;
  virtual void replyCommment() = 0;
  // The menu closed; `replied` tells whether "评论" closed it.
  virtual void commentMenuDidClose(bool /*replied*/) {}
};

class CommentMenuView : public kit::View {
 public:
  static constexpr double kPanelWidth = 128.5;
  static constexpr double kFadeSeconds = 0.25;

  static std::shared_ptr<CommentMenuView> create(kit::Point originalPoint);
  explicit CommentMenuView(kit::Point originalPoint);

  void setDelegate(std::weak_ptr<CommentMenuViewDelagate> delegate) {
    delegate_ = std::move(delegate);
  }
  kit::Point originalPoint() const { return originalPoint_; }
  // Over the application window's root view (navigation bar included); `view` when there is none.
  void showInWindow(const std::shared_ptr<kit::View>& view);
  void dismiss();

  const std::shared_ptr<kit::View>& panel() const { return panel_; }

 private:
  void build();
  void reply();
  void report();
  void closed(bool replied);

  kit::Point originalPoint_;
  std::weak_ptr<CommentMenuViewDelagate> delegate_;
  std::shared_ptr<kit::View> panel_;
  bool dismissing_ = false;
};

}  // namespace mirthly
