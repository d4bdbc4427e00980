#pragma once
// What the phone itself draws over the app: the status bar (20 points, carrier dots, a fixed
// time, battery) and the on-screen keyboard panel with the keys of OnScreenKeyboard.

#include <cairo.h>

#include "kit/ui/Geometry.h"
#include "kit/ui/TextInputTraits.h"

namespace kit::overlays {

void drawStatusBar(cairo_t* cr, double width);
// The return key shows the title for `returnKey`, the first responder's return key type.
void drawKeyboard(cairo_t* cr, const Rect& frame, ReturnKeyType returnKey);

}  // namespace kit::overlays
