#include "shell/FrameWatch.h"

#include <algorithm>
#include <cmath>

#include "kit/ui/Application.h"
#include "kit/ui/FrameClock.h"
#include "kit/ui/Window.h"

namespace mirthly::shell {

bool FrameWatch::overlaysChanged(const kit::Window& window) const {
  return window_ != &window || statusBarHidden_ != kit::Application::shared().isStatusBarHidden() ||
         keyboardVisible_ != window.isKeyboardVisible();
}

std::vector<kit::Rect> FrameWatch::damage(kit::Window& window, double now, double scale,
                                          std::vector<kit::WindowMove>* moves) {
  window.layoutPass();
  if (moves) moves->clear();
  std::vector<kit::Rect> region = window.damage().collect(now, scale, moves);
  if (whole_ || overlaysChanged(window)) {
    const kit::Rect b = window.bounds();
    region = {kit::Rect(0, 0, b.width(), b.height())};
    if (moves) moves->clear();
  }
  whole_ = false;
  window_ = &window;
  statusBarHidden_ = kit::Application::shared().isStatusBarHidden();
  keyboardVisible_ = window.isKeyboardVisible();
  return region;
}

double FrameWatch::nextFrameDue(kit::Window& window, double now) {
  const bool wanted = whole_ || overlaysChanged(window) || kit::FrameClock::main().wantsFrame();
  double due = wanted ? now : window.damage().nextFrameDue(now);
  if (std::isfinite(due)) due = std::max(due, beat_ + kFrameInterval);
  return due;
}

void FrameWatch::presented(double now) {
  // Within a refresh of its place on the beat the frame takes that place; later than that, a
  // frame (or more) was not wanted or could not come, and the beat starts again here.
  const double next = beat_ + kFrameInterval;
  beat_ = now >= next && now < next + kFrameInterval ? next : now;
}

}  // namespace mirthly::shell
