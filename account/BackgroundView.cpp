/*
 * Keeps a card view lifted above the keyboard. create() sizes the card and subscribes to the
 * keyboard's show and hide notifications, and setFrame() records the resting frame. Each show
 * compares that frame's bottom, in window coordinates, with the keyboard's top and moves the view
 * by a translation transform. Each hide animates the transform back to identity.
 */
#include "account/BackgroundView.h"

#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"

namespace mirthly {

// Any setFrame call made by the base constructor cannot reach this class's override, so the
// resting frame is recorded here as well.
BackgroundView::BackgroundView(const kit::Rect& frame) : kit::View(frame), originalFrame_(frame) {}

std::shared_ptr<BackgroundView> BackgroundView::create(const kit::Rect& frame) {
  auto view = std::make_shared<BackgroundView>(frame);
  const double W = kit::Screen::main().bounds().width();
  view->setFrame({W / 10, frame.y(), 0.8 * W, frame.height()});
  // The observers hold only a weak pointer, so the notification center does not keep the view
  // alive; once the view is gone its handlers do nothing.
  std::weak_ptr<BackgroundView> weak = view;
  auto& center = kit::NotificationCenter::defaultCenter();
  view->showObserver_ =
      center.addObserver(kit::KeyboardWillShowNotification, [weak](const kit::Notification& n) {
        if (auto self = weak.lock()) self->keyboardWillShow(n);
      });
  view->hideObserver_ =
      center.addObserver(kit::KeyboardWillHideNotification, [weak](const kit::Notification&) {
        if (auto self = weak.lock()) self->keyboardWillHide();
      });
  return view;
}

void BackgroundView::setFrame(const kit::Rect& frame) {
  kit::View::setFrame(frame);
  originalFrame_ = frame;
}

double BackgroundView::convertYToWindow(double y) const {
  auto parent = superview();
  return parent ? parent->convertPointTo({0, y}, nullptr).y : y;
}

double BackgroundView::convertYFromWindow(double y) const {
  auto parent = superview();
  return parent ? parent->convertPointFrom({0, y}, nullptr).y : y;
}

double BackgroundView::getHeighOfWindow() const {
  if (kit::Window* w = window()) return w->frame().height();
  return kit::Screen::main().bounds().height();
}

void BackgroundView::keyboardWillShow(const kit::Notification& notification) {
  const kit::Rect keyboard = kit::keyboardFrameEnd(notification.userInfo);
  // Both the test and the lift use the resting bottom in window coordinates, so the card lands
  // on the keyboard also when the screen it covers does not start at the window's top.
  const double bottom = convertYToWindow(originalFrame_.maxY());
  if (bottom < keyboard.y()) return;
  // Example: a window 800 high, a keyboard 300 high (top at 500) and a resting bottom at 600 give
  // lift = 800 - 300 - 600 = -100, so the card moves up 100 and its bottom sits at 500. A bottom
  // of 450 returned above, since it is already clear of the keyboard.
  const double lift = getHeighOfWindow() - keyboard.height() - bottom;
  const auto transform = kit::AffineTransform::makeTranslation(0, lift);
  if (frame().y() == originalFrame_.y()) {
    kit::View::animate(kLiftSeconds, [this, &transform] { setTransform(transform); });
  } else {
    // Already lifted (the keyboard changed its height): follow at once.
    setTransform(transform);
  }
}

void BackgroundView::keyboardWillHide() {
  kit::View::animate(kLiftSeconds, [this] { setTransform(kit::AffineTransform::identity()); });
}

}  // namespace mirthly
