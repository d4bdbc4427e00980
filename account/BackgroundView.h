#pragma once
// A white card view that lifts itself above the on-screen keyboard: when a keyboard is about to
// cover its bottom it slides up (a transform, 0.3 s) so its bottom sits on the keyboard's top,
// and slides back when the keyboard goes. The login choice card and the phone login form are
// such views; each one lifts by itself from its own resting frame.

#include <memory>

#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/View.h"

namespace mirthly {

class BackgroundView : public kit::View {
 public:
  static constexpr double kLiftSeconds = 0.3;

  // Use create(): the view must exist before it can observe the keyboard.
  explicit BackgroundView(const kit::Rect& frame = {});
  // A card 0.8 of the screen's width, centred horizontally (x = W/10), at `frame`'s y and height.
  static std::shared_ptr<BackgroundView> create(const kit::Rect& frame);

  // Also records the frame as the resting frame the lift starts from.
  void setFrame(const kit::Rect& frame) override;
  const kit::Rect& originalFrame() const { return originalFrame_; }

  // y of the point (0, y) of the superview in window coordinates, and back.
  double convertYToWindow(double y) const;
  double convertYFromWindow(double y) const;
  // The height of the window the view is in (the main screen's when it is in none).
  double getHeighOfWindow() const;

 private:
  void keyboardWillShow(const kit::Notification& notification);
  void keyboardWillHide();

  kit::Rect originalFrame_;
  kit::ObserverToken showObserver_;
  kit::ObserverToken hideObserver_;
};

}  // namespace mirthly
