#pragma once
// The dark rounded square shown over a page while its full-size picture downloads: a thick white
// ring grows with the progress, and the view removes itself once the progress reaches 1.

#include "kit/ui/View.h"

namespace mirthly {

class GlimWaitingView : public kit::View {
 public:
  static constexpr double kSize = 100;

  static std::shared_ptr<GlimWaitingView> create();

  double progress() const { return progress_; }
  // Clamped to 0…1; at 1 the view leaves its superview.
  void setProgress(double progress);

  void draw(kit::GraphicsContext& context, const kit::Rect& rect) override;

 private:
  double progress_ = 0;
};

}  // namespace mirthly
