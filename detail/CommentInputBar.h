#pragma once
// The comment bar along the bottom of the detail screen: a text view for a comment of at most
// 200 units, sent with the return key, a share button with the share-count badge, and a rise
// above the keyboard while the keyboard reaches the bar.
//
// The return key sends the text as it stands and adds no newline, so a refused comment sent
// again is the same text, not one more "\n" each time.

#include <memory>
#include <string>

#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/TextView.h"
#include "kit/ui/View.h"

namespace mirthly {

class CommentInputBarDelegate {
 public:
  virtual ~CommentInputBarDelegate() = default;
  virtual void commentWithContent(const std::string& content) = 0;
  virtual void didShare() = 0;
  virtual void defaultComment() = 0;
  virtual void scrollToFirstCell() = 0;
};

class CommentInputBar : public kit::View, public kit::TextViewDelegate {
 public:
  static constexpr const char* kPlaceholder = "说点什么吧";
  static constexpr const char* kCutWarning = "评论最多200字";
  static constexpr double kMoveSeconds = 0.3;

  static std::shared_ptr<CommentInputBar> create(const kit::Rect& frame);
  explicit CommentInputBar(const kit::Rect& frame);

  void setDelegate(std::weak_ptr<CommentInputBarDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  // Opens the keyboard on the text view.
  void popUp();

  const std::shared_ptr<kit::TextView>& textView() const { return textView_; }
  const std::shared_ptr<kit::Label>& placeHolder() const { return placeHolder_; }
  const std::shared_ptr<kit::Button>& shareBtn() const { return shareBtn_; }
  const std::shared_ptr<kit::Label>& countLab() const { return countLab_; }

  // Records the frame as the resting one the keyboard movement is measured from.
  void setFrame(const kit::Rect& frame) override;
  void setOriginalFrame(const kit::Rect& frame);
  const kit::Rect& originalFrame() const { return originalFrame_; }

  // The lift for a keyboard ending at `keyboard` (window coordinates) in a window `windowHeight`
  // high, for a bar resting with its bottom at `restBottomInWindow` (window) and `restBottom`
  // (its superview); nullopt when the keyboard does not reach the bar.
  static std::optional<double> liftFor(double restBottomInWindow, double restBottom,
                                       const kit::Rect& keyboard, double windowHeight);

  // kit::TextViewDelegate
  bool shouldChangeTextInRange(kit::TextView& view, kit::Range range,
                               const std::string& text) override;
  void textViewDidChange(kit::TextView& view) override;
  void textViewDidBeginEditing(kit::TextView& view) override;
  void textViewDidEndEditing(kit::TextView& view) override;

 private:
  void build();
  void keyboardWillShow(const kit::Json& userInfo);
  void keyboardWillHide();
  void share();

  std::weak_ptr<CommentInputBarDelegate> delegate_;
  std::shared_ptr<kit::TextView> textView_;
  std::shared_ptr<kit::Label> placeHolder_;
  std::shared_ptr<kit::Button> shareBtn_;
  std::shared_ptr<kit::Label> countLab_;
  kit::Rect originalFrame_;
  kit::ObserverToken willShow_;
  kit::ObserverToken willHide_;
};

}  // namespace mirthly
