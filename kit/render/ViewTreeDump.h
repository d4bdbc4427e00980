#pragma once
// The view tree of a window as JSON, for tours and tests: per view its class, frame in window
// coordinates, hidden flag, alpha, tag, accessibility label, what the view itself reports (text,
// image name...) and its subviews in order.

#include "kit/foundation/Values.h"

namespace kit {

class View;

Json dumpViewTree(const View& root);

}  // namespace kit
