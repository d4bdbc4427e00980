#pragma once
// A view that turns touches into actions (target-action): buttons and text inputs.
//
// A touch that goes down in the control highlights it while it stays within 70 points of the
// bounds; lifting it there sends touch-up-inside, elsewhere touch-up-outside. A disabled control
// takes touches but sends nothing.

#include <functional>
#include <vector>

#include "kit/ui/View.h"

namespace kit {

enum ControlEvents : unsigned {
  ControlEventTouchDown = 1u << 0,
  ControlEventTouchDownRepeat = 1u << 1,
  ControlEventTouchDragInside = 1u << 2,
  ControlEventTouchDragOutside = 1u << 3,
  ControlEventTouchDragEnter = 1u << 4,
  ControlEventTouchDragExit = 1u << 5,
  ControlEventTouchUpInside = 1u << 6,
  ControlEventTouchUpOutside = 1u << 7,
  ControlEventTouchCancel = 1u << 8,
  ControlEventValueChanged = 1u << 12,
  ControlEventEditingDidBegin = 1u << 16,
  ControlEventEditingChanged = 1u << 17,
  ControlEventEditingDidEnd = 1u << 18,
  ControlEventEditingDidEndOnExit = 1u << 19,
  ControlEventAllTouchEvents = 0x0FFFu,
  ControlEventAllEditingEvents = 0xF0000u,
  ControlEventAllEvents = 0xFFFFFFFFu,
};

enum ControlState : unsigned {
  ControlStateNormal = 0,
  ControlStateHighlighted = 1u << 0,
  ControlStateDisabled = 1u << 1,
  ControlStateSelected = 1u << 2,
};

class Control : public View {
 public:
  using Action = std::function<void(Control& sender)>;

  explicit Control(const Rect& frame = {});

  // `action` runs for each of `events`; capture the target weakly. Actions run in the order
  // they were added.
  void addTarget(Action action, unsigned events);
  // Drops every action registered for any of `events`.
  void removeTargets(unsigned events = ControlEventAllEvents);
  void sendActionsForControlEvents(unsigned events);
  size_t targetCount() const { return targets_.size(); }

  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);
  // Normal, or a combination of highlighted, disabled and selected.
  unsigned state() const;
  bool isTracking() const { return tracking_; }

  void touchesBegan(const TouchSet& touches) override;
  void touchesMoved(const TouchSet& touches) override;
  void touchesEnded(const TouchSet& touches) override;
  void touchesCancelled(const TouchSet& touches) override;

  // How far outside the bounds a touch still counts as inside.
  static constexpr double touchSlop = 70;

 protected:
  bool isTouchInside(const Touch& touch) const;

 private:
  struct Target {
    Action action;
    unsigned events;
  };
  std::vector<Target> targets_;
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  bool tracking_ = false;
  bool wasInside_ = false;
};

using ControlPtr = std::shared_ptr<Control>;

}  // namespace kit
