#pragma once
// The load-more footer (36 points high, just below the content): a status text, or three
// pulsing grey dots while more items load. The text "已显示全部评论" (all comments shown) stays
// even when loading starts again. The refresh engine creates it and moves it through its states.

#include <memory>
#include <string>

#include "kit/ui/Label.h"
#include "kit/ui/View.h"

namespace mirthly {

class LoadMoreView : public kit::View {
 public:
  // 0 idle (text shown), 1 loading (dots).
  explicit LoadMoreView(const kit::Rect& frame);
  static std::shared_ptr<LoadMoreView> create(const kit::Rect& frame);

  void setTips(const std::string& tips);
  void setState(int state);
  int state() const { return state_; }
  void startAnimating();
  void stopAnimating();

  const std::shared_ptr<kit::Label>& statusLab() const { return statusLab_; }

  static constexpr const char* kAllCommentsShown = "已显示全部评论";

 private:
  std::shared_ptr<kit::Label> statusLab_;
  int state_ = 0;
};

}  // namespace mirthly
