#pragma once
// What the phone itself draws over the app: the status bar (20 points, carrier dots, a fixed
// time, battery) and the on-screen keyboard panel with the keys of OnScreenKeyboard.

#include <cairo.h>

#include "kit/ui/Geometry.h"
#include "kit/ui/TextInputTraits.h"

namespace kit::overlays {

void drawStatusBar(cairo_t* cr, double width);
// The keys of the first responder's keyboard type; the return key shows the title for
// `returnKey`, its return key type.
void drawKeyboard(cairo_t* cr, const Rect& frame, KeyboardType type, ReturnKeyType returnKey);

}  // namespace kit::overlays
