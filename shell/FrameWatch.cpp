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
  wantedSince_ = std::min(wantedSince_, due);
  if (std::isfinite(due)) due = std::max(due, beat_ + kFrameInterval);
  return due;
}

void FrameWatch::presented(double now) {
  // A frame wanted by its place on the beat takes the last place the clock has reached, however
  // late it came: frames that keep coming stay on the beat, a late one costs at most the frames
  // it missed. One wanted only after its place had passed (the app was idle) starts the beat.
  const double next = beat_ + kFrameInterval;
  if (wantedSince_ <= next + kSlack && now >= next) {
    beat_ += std::max(1.0, std::floor((now - beat_) / kFrameInterval)) * kFrameInterval;
  } else {
    beat_ = now;
  }
  wantedSince_ = kNever;
}

}  // namespace mirthly::shell
