/*
 * Runs a top-level view. It hosts the root controller's view, and it sends touches to a lazily
 * made dispatcher unless they began on the on-screen keyboard strip. It also posts keyboard show
 * and hide notifications when the first responder changes. Layout requests are merged into one
 * main-loop pass. Tasks wait for the first painted frame, and presented views go beneath a visible
 * alert.
 */
#include "kit/ui/Window.h"

#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "kit/foundation/Dispatch.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Weakly.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/OnScreenKeyboard.h"
#include "kit/ui/TextInput.h"
#include "kit/ui/ViewController.h"

namespace kit {

namespace {

Json rectJson(const Rect& r) { return Json::array({r.x(), r.y(), r.width(), r.height()}); }

Rect rectFrom(const Record& info, const char* key) {
  const Json* v = lookup(info, key);
  // A missing key, a value that is not an array, or an array whose length is not four gives an
  // empty rect.
  if (!v || !v->is_array() || v->size() != 4) return {};
  auto num = [&](size_t i) { return doubleValue(&(*v)[i]); };
  return {num(0), num(1), num(2), num(3)};
}

}  // namespace

Rect keyboardFrameEnd(const Record& userInfo) { return rectFrom(userInfo, "frameEnd"); }
Rect keyboardFrameBegin(const Record& userInfo) { return rectFrom(userInfo, "frameBegin"); }
double keyboardAnimationDuration(const Record& userInfo) {
  return doubleValue(userInfo, "animationDuration");
}

Window::Window(const Rect& frame) : View(frame) {}

Window::~Window() = default;

std::shared_ptr<Window> Window::create(const Rect& frame) {
  auto w = std::make_shared<Window>(frame);
  return w;
}

void Window::makeKeyAndVisible() {
  visible_ = true;
  setHidden(false);
  makeKeyWindow();
  if (rootViewController_) {
    auto root = rootViewController_;
    auto& v = root->view();
    // The root's view is inserted only once, so calling this again repeats no appearance calls.
    if (v->superview().get() != this) {
      v->setFrame(bounds());
      // Index 0 keeps the root beneath the presented views and alerts.
      insertSubview(v, 0);
      root->beginAppearanceTransition(true, false);
      root->endAppearanceTransition();
    }
  }
  layoutPass();
}

void Window::afterFirstFrame(std::function<void()> task) {
  if (painted_) {
    // Once the first frame is painted, the task is still posted rather than run at once, so it
    // always runs later.
    dispatch::main().async(std::move(task));
    return;
  }
  afterFirstFrame_.push_back(std::move(task));
}

void Window::framePainted() {
  if (painted_) return;
  painted_ = true;
  // After the frame is shown: the painter presents it before the loop turns again.
  for (auto& task : std::exchange(afterFirstFrame_, {})) dispatch::main().async(std::move(task));
}

void Window::setFrame(const Rect& frame) {
  const Rect old = this->frame();
  View::setFrame(frame);
  // Skips the notification when the frame did not change, or when no shared_ptr owns the window,
  // where shared_from_this would throw.
  if (old == this->frame() || weak_from_this().expired()) return;
  NotificationCenter::defaultCenter().post(WindowFrameDidChangeNotification, shared_from_this());
}

void Window::makeKeyWindow() {
  Application::shared().setKeyWindow(std::static_pointer_cast<Window>(shared_from_this()));
}

bool Window::isKeyWindow() const { return Application::shared().keyWindow().get() == this; }

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
  if (controller == rootViewController_) return;
  if (auto old = rootViewController_) {
    // The old root is detached only while its view is still in this window, and a disappearance
    // pair wraps the removal.
    if (old->isViewLoaded() && old->view()->superview().get() == this) {
      old->beginAppearanceTransition(false, false);
      old->view()->removeFromSuperview();
      old->endAppearanceTransition();
    }
  }
  rootViewController_ = std::move(controller);
  // A window that is not yet visible waits for makeKeyAndVisible to show the new root.
  if (visible_ && rootViewController_) {
    auto root = rootViewController_;
    auto& v = root->view();
    v->setFrame(bounds());
    insertSubview(v, 0);
    root->beginAppearanceTransition(true, false);
    root->endAppearanceTransition();
  }
}

void Window::sendTouch(TouchPhase phase, Point location, int touchId) {
  sendTouches(phase, {TouchInput{touchId, location}});
}

void Window::sendTouches(TouchPhase phase, const std::vector<TouchInput>& touches) {
  if (!dispatcher_) dispatcher_ = std::make_shared<TouchDispatcher>(*this);
  // Layout first so the touch lands on what would be on screen.
  layoutPass();
  std::vector<TouchInput> toViews;
  for (const TouchInput& touch : touches) {
    if (!keyboardTakes(phase, touch)) toViews.push_back(touch);
  }
  if (!toViews.empty()) dispatcher_->dispatch(phase, toViews, std::nan(""));
}

bool Window::keyboardTakes(TouchPhase phase, const TouchInput& touch) {
  if (phase == TouchPhase::Began) {
    // A touch is taken on Began only if the keyboard is up, the touch is inside its strip, and the
    // dispatcher is not already tracking that id.
    if (!keyboardVisible_ || !keyboardFrame().contains(touch.location)) return false;
    if (dispatcher_->activeTouches().count(touch.identifier) != 0) return false;
    keyboardTouches_.insert(touch.identifier);
    return true;
  }
  // Later phases are taken only for ids that began on the keyboard, so a drag that moves onto the
  // keyboard stays with the views.
  if (keyboardTouches_.count(touch.identifier) == 0) return false;
  if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
    keyboardTouches_.erase(touch.identifier);
    const auto responder = firstResponder();
    TextInput* input = TextInput::of(responder.get());
    // A key is pressed only on Ended, at the lifting point, and only when the first responder is a
    // text input.
    if (phase == TouchPhase::Ended && keyboardVisible_ && input) {
      if (auto key =
              OnScreenKeyboard::keyAt(keyboardFrame(), input->keyboardType(), touch.location)) {
        OnScreenKeyboard::press(*key, *input);
      }
    }
  }
  return true;
}

Rect Window::keyboardFrame() const {
  Rect b = bounds();
  // The keyboard is a keyboardHeight-tall strip along the bottom of the window's bounds.
  return {0, b.height() - keyboardHeight, b.width(), keyboardHeight};
}

void Window::setFirstResponder(const std::shared_ptr<View>& responder) {
  firstResponder_ = responder;
  // The keyboard's return key shows the new responder's kind of return.
  if (keyboardVisible_) damage_.addRect(keyboardFrame());
  bool wants = responder && responder->usesKeyboard();
  if (wants && !keyboardVisible_) {
    postKeyboard(true);
  } else if (!wants && keyboardVisible_ && !switchingResponder_) {
    postKeyboard(false);
  }
}

void Window::postKeyboard(bool show) {
  keyboardVisible_ = show;
  Rect shown = keyboardFrame();
  // Hidden is the shown strip moved down by its own height, just below the bottom edge.
  Rect hidden = shown.offsetBy(0, keyboardHeight);
  auto info = makeRecord({{"frameBegin", rectJson(show ? hidden : shown)},
                          {"frameEnd", rectJson(show ? shown : hidden)},
                          {"animationDuration", keyboardAnimationSeconds}});
  auto& center = NotificationCenter::defaultCenter();
  center.post(show ? KeyboardWillShowNotification : KeyboardWillHideNotification, nullptr, info);
  // "Will" and "did" are posted one after the other with the same info.
  center.post(show ? KeyboardDidShowNotification : KeyboardDidHideNotification, nullptr, info);
}

void Window::scheduleLayoutPass() {
  layoutWanted_ = true;
  // Many requests before the loop turns give one posted pass.
  if (layoutQueued_) return;
  layoutQueued_ = true;
  RunLoop::main().post(weakly(this, [](Window& self) { self.layoutPass(); }));
}

void Window::layoutPass() {
  layoutQueued_ = false;
  if (!layoutWanted_) return;
  // A pass can make more views need layout (a layoutSubviews that adds views): repeat a little.
  for (int i = 0; i < 4; ++i) {
    layoutWanted_ = false;
    layoutIfNeeded();
    if (!layoutWanted_) break;
    layoutQueued_ = false;
  }
}

void Window::attachPresentedView(const std::shared_ptr<View>& view) {
  // An alert stays above everything on the screen, so one the screen put up while its view was
  // being made (before it got here) stays visible and can be tapped away.
  for (const auto& sub : subviews()) {
    auto alert = std::dynamic_pointer_cast<AlertView>(sub);
    // The presented view goes beneath the first visible alert it finds. With none, addSubview puts
    // it on top.
    if (alert && alert != view && alert->isVisible()) {
      insertSubviewBelow(view, alert);
      return;
    }
  }
  addSubview(view);
}

}  // namespace kit
