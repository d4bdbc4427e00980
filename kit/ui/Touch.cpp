/*
 * Answers a touch's locations in any view's coordinates, converting the stored window points on
 * each call.
 */
#include "kit/ui/Touch.h"

#include "kit/ui/View.h"

namespace kit {

// previous_ starts at the touch-down point.
Touch::Touch(int identifier, Point locationInWindow, double timestamp)
    : identifier_(identifier),
      location_(locationInWindow),
      previous_(locationInWindow),
      timestamp_(timestamp) {}

Point Touch::locationInView(const View* view) const {
  return view ? view->convertPointFrom(location_, nullptr) : location_;
}

Point Touch::previousLocationInView(const View* view) const {
  return view ? view->convertPointFrom(previous_, nullptr) : previous_;
}

}  // namespace kit
