/*
 * A single process-wide screen whose setters ignore non-positive values; the shared-state reset
 * restores 375 × 667 at scale 2.
 */
#include "kit/ui/Screen.h"

#include "kit/foundation/SharedState.h"

namespace kit {

Screen& Screen::main() {
  static Screen screen;
  [[maybe_unused]] static const bool registered =
      SharedState::registerReset("Screen::main", [] { screen.reset(); });
  return screen;
}

void Screen::setSize(Size size) {
  if (size.width > 0 && size.height > 0) size_ = size;
}

void Screen::setScale(double scale) {
  if (scale > 0) scale_ = scale;
}

void Screen::reset() {
  size_ = {375, 667};
  scale_ = 2;
}

}  // namespace kit
