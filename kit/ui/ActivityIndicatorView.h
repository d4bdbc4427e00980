/*
 * Declares the spinning indicator view: a style fixed at construction, animation started and
 * stopped by calls, and two View overrides that let drawing follow the clock.
 */
#pragma once
// A spinning activity indicator: twelve spokes turning while animating; hidden when stopped
// unless told otherwise.

#include <memory>

#include "kit/ui/View.h"

namespace kit {

enum class ActivityIndicatorStyle { WhiteLarge, White, Gray };

class ActivityIndicatorView : public View {
 public:
  explicit ActivityIndicatorView(ActivityIndicatorStyle style = ActivityIndicatorStyle::White);
  static std::shared_ptr<ActivityIndicatorView> create(ActivityIndicatorStyle style);

  ActivityIndicatorStyle style() const { return style_; }
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool hides);

  double nextDisplayChange(double t) const override;
  void draw(GraphicsContext& context, const Rect& rect) override;
  void dumpProperties(Json& entry) const override;

 private:
  ActivityIndicatorStyle style_;
  // Starts false, so a new view draws at rest.
  bool animating_ = false;
  bool hidesWhenStopped_ = true;
  // The media time at which the current spin began; both the spokes' phase and the display times
  // are counted from it.
  double startTime_ = 0;
};

using ActivityIndicatorViewPtr = std::shared_ptr<ActivityIndicatorView>;

}  // namespace kit
