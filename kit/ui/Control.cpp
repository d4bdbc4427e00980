/*
 * Follows one touch through tracking_ and wasInside_, highlights the control while the touch is
 * inside, and turns touch phases into control events for targets, in the order they were added.
 * State setters redraw only when the value actually changes. A disabled control passes touches on
 * to View's handlers unless it is already tracking a touch; such a touch still ends tracking but
 * sends no touch-up.
 */
#include "kit/ui/Control.h"

namespace kit {

Control::Control(const Rect& frame) : View(frame) {}

void Control::addTarget(Action action, unsigned events) {
  // A null action or an empty event mask is ignored.
  if (action && events) targets_.push_back({std::move(action), events});
}

void Control::removeTargets(unsigned events) {
  std::vector<Target> kept;
  for (auto& t : targets_) {
    // Removes only the given bits: a target for TouchDown|TouchUpInside remains for TouchUpInside
    // after removeTargets(TouchDown), and is dropped only when no bits are left.
    t.events &= ~events;
    if (t.events) kept.push_back(std::move(t));
  }
  targets_ = std::move(kept);
}

void Control::sendActionsForControlEvents(unsigned events) {
  // Keeps the control alive even if an action drops the last other reference to it.
  auto keep = shared_from_this();
  // An action may add or remove targets: run the ones registered when the event happened.
  std::vector<Target> snapshot = targets_;
  for (const auto& t : snapshot) {
    if (t.events & events) t.action(*this);
  }
}

void Control::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Disabling also clears the highlight.
  if (!enabled) highlighted_ = false;
  setNeedsDisplay();
}

void Control::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  setNeedsDisplay();
}

void Control::setHighlighted(bool highlighted) {
  if (highlighted_ == highlighted) return;
  highlighted_ = highlighted;
  setNeedsDisplay();
}

unsigned Control::state() const {
  unsigned s = ControlStateNormal;
  if (highlighted_) s |= ControlStateHighlighted;
  if (!enabled_) s |= ControlStateDisabled;
  if (selected_) s |= ControlStateSelected;
  return s;
}

bool Control::isTouchInside(const Touch& touch) const {
  Point p = touch.locationInView(this);
  // With 100×40 bounds, a touch counts as inside for x from -70 to 170 and y from -70 to 110.
  return bounds().insetBy(-touchSlop, -touchSlop).contains(p);
}

void Control::touchesBegan(const TouchSet& touches) {
  if (!enabled_) return View::touchesBegan(touches);  // on to the next responder
  if (touches.empty()) return;
  tracking_ = true;
  wasInside_ = true;
  setHighlighted(true);
  unsigned events = ControlEventTouchDown;
  // A second or later tap also sends TouchDownRepeat.
  if (touches.front()->tapCount() > 1) events |= ControlEventTouchDownRepeat;
  sendActionsForControlEvents(events);
}

void Control::touchesMoved(const TouchSet& touches) {
  if (!enabled_ && !tracking_) return View::touchesMoved(touches);
  if (!enabled_ || !tracking_ || touches.empty()) return;
  bool inside = isTouchInside(*touches.front());
  setHighlighted(inside);
  unsigned events = inside ? ControlEventTouchDragInside : ControlEventTouchDragOutside;
  // Enter and exit are added only on the move that crosses the boundary.
  if (inside != wasInside_)
    events |= inside ? ControlEventTouchDragEnter : ControlEventTouchDragExit;
  wasInside_ = inside;
  sendActionsForControlEvents(events);
}

void Control::touchesEnded(const TouchSet& touches) {
  if (!enabled_ && !tracking_) return View::touchesEnded(touches);
  if (!tracking_ || touches.empty()) return;
  tracking_ = false;
  setHighlighted(false);
  // A control disabled mid-touch ends tracking but sends no touch-up.
  if (!enabled_) return;
  sendActionsForControlEvents(isTouchInside(*touches.front()) ? ControlEventTouchUpInside
                                                              : ControlEventTouchUpOutside);
}

void Control::touchesCancelled(const TouchSet& touches) {
  if (!enabled_ && !tracking_) return View::touchesCancelled(touches);
  if (!tracking_) return;
  tracking_ = false;
  setHighlighted(false);
  // Cancel is sent only if the control is still enabled.
  if (enabled_) sendActionsForControlEvents(ControlEventTouchCancel);
}

}  // namespace kit
