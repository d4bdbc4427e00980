#pragma once
// The pull-to-refresh header (42 points high, just above the content): three orange dots that
// fall into a row as the member pulls, pulse while a refresh runs, and give way to the result
// text, which slides down, stays for half a second and slides away. The refresh engine creates
// it, places it and moves it through its states; it never calls out.

#include <memory>
#include <string>
#include <vector>

#include "kit/ui/Label.h"
#include "kit/ui/View.h"

namespace mirthly {

class PullRefreshView : public kit::View {
 public:
  // 0 pulled, 1 armed (a release refreshes), 2 refreshing, 3 finished (result showing).
  explicit PullRefreshView(const kit::Rect& frame);
  static std::shared_ptr<PullRefreshView> create(const kit::Rect& frame);

  // The dots follow a pull of `d` points (minus the content offset).
  void setDownOffset(double d);
  void setState(int state);
  int state() const { return state_; }
  // The caption's text, shown by the next result display.
  void setTips(const std::string& tips);
  // Shows the caption with the text last given to setTips (not `tips`) for one second.
  void endRefreshWithTips(const std::string& tips);
  void showCircles();
  void startAnimating();
  void stopAnimating();
  void removeCircles();

  // From the start of a refresh until its result text has slid away.
  bool refreshing() const { return refreshing_; }
  bool isAdd() const { return isAdd_; }
  bool shouldDo() const { return shouldDo_; }
  const std::shared_ptr<kit::View>& fcircle() const { return fcircle_; }
  const std::shared_ptr<kit::View>& scircle() const { return scircle_; }
  const std::shared_ptr<kit::View>& tcircle() const { return tcircle_; }
  const std::vector<std::shared_ptr<kit::View>>& circles() const { return circles_; }
  const std::shared_ptr<kit::Label>& capionLabel() const { return capionLabel_; }

 private:
  void setCircleTop(const std::shared_ptr<kit::View>& circle, double y);
  void slideCaptionBack();

  std::shared_ptr<kit::View> fcircle_;
  std::shared_ptr<kit::View> scircle_;
  std::shared_ptr<kit::View> tcircle_;
  std::shared_ptr<kit::Label> capionLabel_;
  std::vector<std::shared_ptr<kit::View>> circles_;
  bool shouldDo_ = false;
  bool isAdd_ = false;
  bool refreshing_ = false;
  int state_ = 0;
};

}  // namespace mirthly
