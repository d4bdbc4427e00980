#pragma once
// The share sheet: a full-screen dimmed layer with a panel that slides up from the bottom edge,
// holding an optional title, image buttons in rows of four and an optional cancel button. A
// button tap tells the delegate the button's index (or that cancel was tapped) and closes the
// sheet; a tap on the dimmed area closes it without a message. The sheet knows nothing of what
// is shared. The view it is added to holds it; callers keep no reference.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/Button.h"
#include "kit/ui/View.h"

namespace mirthly {

class VexActivityDelegate {
 public:
  virtual ~VexActivityDelegate() = default;
  // The index of the tapped image button.
  virtual void didClickOnImageIndex(long index) = 0;
  // Optional; false means "not implemented".
  virtual bool didClickOnCancelButton() { return false; }
};

// A second listener, used only when no delegate is given. Both operations are optional.
class VexActivityOtherDelegate {
 public:
  virtual ~VexActivityOtherDelegate() = default;
  virtual bool didClickOnButtonIndex(long /*index*/) { return false; }
  virtual bool didClickOnCancelButton() { return false; }
};

class VexActivity : public kit::View {
 public:
  // Builds the whole sheet and starts the panel's slide-up. The delegates are held weakly: a
  // screen that is gone while the sheet is up is not called. Null when the button titles and
  // image names are lists of different lengths (every button needs both).
  static std::shared_ptr<VexActivity> create(const std::optional<std::string>& title,
                                             std::weak_ptr<VexActivityDelegate> delegate,
                                             std::weak_ptr<VexActivityOtherDelegate> otherDelegate,
                                             const std::optional<std::string>& cancelButtonTitle,
                                             const std::vector<std::string>& ShareButtonTitles,
                                             const std::vector<std::string>& ShareButtonImagesName);

  // Adds the sheet to the view of the root controller of the application delegate's window
  // (`view` is not used).
  void showInWindow(const std::shared_ptr<kit::View>& view = nullptr);
  void showInView(const std::shared_ptr<kit::View>& view);

  // The sheet's own actions.
  void didClickOnImageIndex(kit::Button& button);
  void tappedCancel();
  void tappedBackGroundView();

  const std::shared_ptr<kit::View>& backGroundView() const { return backGroundView_; }
  long postionIndexNumber() const { return postionIndexNumber_; }
  bool isHadTitle() const { return isHadTitle_; }
  bool isHadShareButton() const { return isHadShareButton_; }
  bool isHadCancelButton() const { return isHadCancelButton_; }
  double VexActivityHeight() const { return VexActivityHeight_; }
  bool isShow() const { return isShow_; }
  std::shared_ptr<VexActivityDelegate> delegate() const { return delegate_.lock(); }
  std::shared_ptr<VexActivityOtherDelegate> otherDelegate() const { return otherDelegate_.lock(); }

  static constexpr double slideSeconds = 0.25;

  VexActivity();

 private:
  void buildPanel(const std::optional<std::string>& title,
                  const std::optional<std::string>& cancelButtonTitle,
                  const std::vector<std::string>& titles, const std::vector<std::string>& images);

  std::shared_ptr<kit::View> backGroundView_;
  long postionIndexNumber_ = 0;
  bool isHadTitle_ = false;
  bool isHadShareButton_ = false;
  bool isHadCancelButton_ = false;
  double VexActivityHeight_ = 0;
  bool isShow_ = false;
  std::weak_ptr<VexActivityDelegate> delegate_;
  std::weak_ptr<VexActivityOtherDelegate> otherDelegate_;
};

}  // namespace mirthly
