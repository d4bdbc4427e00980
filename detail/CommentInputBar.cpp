/*
 * A comment bar with a text view, a share button carrying a count badge, and a placeholder label
 * inside the text view. The bar is the text view's delegate: the return key hands the text to its
 * own delegate, CommentTextLimit trims edits, and the placeholder follows empty text. Keyboard
 * notifications lift the bar with a transform measured from originalFrame_, the frame at rest,
 * which every setFrame() call updates. create() must be used, because build() needs
 * shared_from_this().
 */
#include "detail/CommentInputBar.h"

#include <nlohmann/json.hpp>

#include "common/ScreenMetrics.h"
#include "detail/CommentTextLimit.h"
#include "kit/controls/Toast.h"
#include "kit/foundation/Strings.h"
#include "kit/foundation/Weakly.h"
#include "kit/ui/Application.h"
#include "kit/ui/NamedImage.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"

namespace mirthly {

namespace {

// The window the bar measures the keyboard against: the application's, else its own.
kit::Window* measuringWindow(const kit::View& bar) {
  // Prefers the application delegate's window, so the keyboard frame and the bar are measured in
  // one space. The result is null only when neither window exists.
  if (auto delegate = kit::Application::shared().delegate()) {
    if (auto window = delegate->window()) return window.get();
  }
  return bar.window();
}

}  // namespace

std::shared_ptr<CommentInputBar> CommentInputBar::create(const kit::Rect& frame) {
  // build() cannot run in the constructor: it passes shared_from_this() to the text view, which
  // needs an owning shared_ptr to exist.
  auto bar = std::make_shared<CommentInputBar>(frame);
  bar->build();
  return bar;
}

CommentInputBar::CommentInputBar(const kit::Rect& frame) : kit::View(frame) {
  // Only y and the height of the given frame are used; x becomes 0 and the width becomes the
  // screen width.
  originalFrame_ = kit::Rect(0, frame.y(), ScreenMetrics::width(), frame.height());
  // The base setter is called directly; originalFrame_ was already set on the line above.
  kit::View::setFrame(originalFrame_);
}

void CommentInputBar::build() {
  const double W = ScreenMetrics::width();
  textView_ = kit::TextView::create({15, 10, W - 130, 40});
  textView_->setReturnKeyType(kit::ReturnKeyType::Send);
  textView_->setDelegate(std::static_pointer_cast<CommentInputBar>(shared_from_this()));
  textView_->setFont(kit::Font::systemFont(14));
  textView_->setScrollEnabled(true);
  textView_->setShowsVerticalScrollIndicator(false);
  textView_->layer()->setCornerRadius(3);
  textView_->setClipsToBounds(true);
  textView_->setTag(10001);
  addSubview(textView_);

  shareBtn_ = kit::Button::create(kit::ButtonType::Custom, {W - 100, 15, 85, 30});
  shareBtn_->setTitle("我要分享", kit::ControlStateNormal);
  shareBtn_->setTitleColor(kit::Color::fromRGB(106, 106, 106), kit::ControlStateNormal);
  shareBtn_->titleLabel()->setFont(kit::Font::systemFont(14));
  shareBtn_->setImage(kit::namedImage("share_2"), kit::ControlStateNormal);
  shareBtn_->setImageEdgeInsets({0, -5, 0, 0});
  shareBtn_->setTitleEdgeInsets({0, 0, -10, -5});
  shareBtn_->addTarget(
      kit::weakly(this, [](CommentInputBar& self, kit::Control&) { self.share(); }),
      kit::ControlEventTouchUpInside);
  shareBtn_->setTag(10002);
  addSubview(shareBtn_);

  // Placed in the share button's own coordinates, so the badge moves with the button.
  countLab_ = kit::Label::create({30, 0, 24, 12});
  countLab_->setTextColor(kit::Color::white());
  countLab_->setTextAlignment(kit::TextAlignment::Center);
  countLab_->setFont(kit::Font::systemFont(8));
  countLab_->setBackgroundColor(kit::Color::fromRGB(255, 54, 63));
  countLab_->layer()->setCornerRadius(5);
  countLab_->setClipsToBounds(true);
  countLab_->setTag(10003);
  shareBtn_->addSubview(countLab_);

  // Sits inside the text view with a 5-point inset. Interaction is off, so touches reach the text
  // view underneath.
  placeHolder_ = kit::Label::create({5, 9, textView_->frame().width() - 5, 14});
  placeHolder_->setText(kPlaceholder);
  placeHolder_->setFont(kit::Font::systemFont(14));
  placeHolder_->setTextColor(kit::Color::fromRGB(192, 192, 192));
  placeHolder_->setBackgroundColor(kit::Color::clear());
  placeHolder_->setNumberOfLines(0);
  placeHolder_->setTag(10004);
  placeHolder_->setUserInteractionEnabled(false);
  textView_->addSubview(placeHolder_);

  auto& center = kit::NotificationCenter::defaultCenter();
  willShow_ =
      center.addObserver(kit::KeyboardWillShowNotification,
                         kit::weakly(this, [](CommentInputBar& self, const kit::Notification& n) {
                           // A notification without userInfo passes empty JSON on to
                           // keyboardWillShow().
                           self.keyboardWillShow(n.userInfo ? *n.userInfo : kit::Json());
                         }));
  willHide_ = center.addObserver(
      kit::KeyboardWillHideNotification,
      kit::weakly(
          this, [](CommentInputBar& self, const kit::Notification&) { self.keyboardWillHide(); }));
}

void CommentInputBar::popUp() { textView_->becomeFirstResponder(); }

// Every explicit frame change becomes the new rest frame. Keyboard lifts use transforms, not
// frames, and leave it untouched.
void CommentInputBar::setFrame(const kit::Rect& frame) {
  kit::View::setFrame(frame);
  originalFrame_ = frame;
}

void CommentInputBar::setOriginalFrame(const kit::Rect& frame) {
  // Same normalisation as the constructor: x = 0 and the screen width.
  setFrame(kit::Rect(0, frame.y(), ScreenMetrics::width(), frame.height()));
}

void CommentInputBar::share() {
  if (auto delegate = delegate_.lock()) delegate->didShare();
}

// --- Text ---

bool CommentInputBar::shouldChangeTextInRange(kit::TextView& view, kit::Range range,
                                              const std::string& text) {
  // The return key sends; a line break pasted as text is text.
  if (text == "\n" && view.isReturnKeyChange()) {
    // Keeps the bar alive while the text view resigns and the delegate runs. Returning false keeps
    // the newline out of the text.
    auto keep = shared_from_this();
    const std::string content = view.text();
    view.resignFirstResponder();
    if (auto delegate = delegate_.lock()) delegate->commentWithContent(content);
    return false;
  }
  auto decision = CommentTextLimit::shouldChange(view.text(), range, text, view.markedTextRange());
  // The limit refused the edit but offered a shortened text. That text is set directly, and the
  // original edit is rejected.
  if (!decision.allow && decision.replacementText) {
    // The part that fits goes in, and the caret after it.
    const size_t kept = kit::utf16Length(view.text()) - range.length;
    view.setText(*decision.replacementText);
    view.setSelectedRange(
        {range.location + (kit::utf16Length(*decision.replacementText) - kept), 0});
    // Set, not typed: only the placeholder follows (the head may pass the limit by part of a
    // character, and stays).
    placeHolder_->setText(view.text().empty() ? kPlaceholder : "");
  }
  return decision.allow;
}

void CommentInputBar::textViewDidChange(kit::TextView& view) {
  placeHolder_->setText(view.text().empty() ? kPlaceholder : "");
  // Nothing is cut while text is being composed; the limit applies once the text is committed.
  if (view.markedTextRange()) return;
  // Committed text over the limit is shortened, and a toast explains why.
  if (auto cut = CommentTextLimit::cutCommitted(view.text())) {
    view.setText(*cut);
    kit::Toast::show("picker_alert_sigh", kCutWarning);
  }
}

void CommentInputBar::textViewDidBeginEditing(kit::TextView&) {
  if (auto delegate = delegate_.lock()) delegate->defaultComment();
}

void CommentInputBar::textViewDidEndEditing(kit::TextView& view) {
  if (view.text().empty()) placeHolder_->setText(kPlaceholder);
}

// --- Keyboard ---

std::optional<double> CommentInputBar::liftFor(double restBottomInWindow, double restBottom,
                                               const kit::Rect& keyboard, double windowHeight) {
  const float y = static_cast<float>(restBottomInWindow);
  // No lift when the bar's rest bottom, in window coordinates, is above the keyboard's top.
  if (y < static_cast<float>(keyboard.y())) return std::nullopt;
  // The result is a y translation, negative when lifting. For example, a window of 812, keyboard
  // of 336 and rest bottom of 700 give -224 minus kBarsHeight.
  return static_cast<float>(windowHeight) - keyboard.height() - restBottom -
         ScreenMetrics::kBarsHeight;
}

void CommentInputBar::keyboardWillShow(const kit::Json& userInfo) {
  const kit::Rect keyboard = kit::keyboardFrameEnd(std::make_shared<kit::Json>(userInfo));
  kit::Window* window = measuringWindow(*this);
  auto parent = superview();
  if (!window || !parent) return;
  const double restBottom = originalFrame_.maxY();
  // Measured from the rest frame, converted from the parent into the window, so a bar already
  // lifted is not measured at its lifted place.
  const kit::Point atRest = parent->convertPointTo({0, restBottom}, window);
  auto lift = liftFor(atRest.y, restBottom, keyboard, window->frame().height());
  if (!lift) return;
  const auto transform = kit::AffineTransform::makeTranslation(0, *lift);
  // The same lift as now needs no change.
  if (transform == this->transform()) return;
  // The first lift animates. A change while already lifted, such as a keyboard resize, is applied
  // at once.
  if (this->transform().isIdentity()) {
    kit::View::animate(kMoveSeconds, [this, transform] { setTransform(transform); });
  } else {
    setTransform(transform);
  }
}

void CommentInputBar::keyboardWillHide() {
  // Hiding always animates back to the identity transform, which returns the bar to
  // originalFrame_.
  kit::View::animate(kMoveSeconds, [this] { setTransform(kit::AffineTransform::identity()); });
}

}  // namespace mirthly
