#pragma once
// What the phone itself draws over the app: the status bar (20 points, carrier dots, a fixed
// time, battery) and the on-screen keyboard panel.

#include <cairo.h>

#include "kit/ui/Geometry.h"

namespace kit::overlays {

void drawStatusBar(cairo_t* cr, double width);
void drawKeyboard(cairo_t* cr, const Rect& frame);

}  // namespace kit::overlays
