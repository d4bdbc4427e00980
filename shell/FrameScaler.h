#pragma once
// The phone's frame shown in a desktop window: pixel for pixel in a window of the phone's size,
// else each window pixel of the picture takes the phone pixel under its centre. A window pixel's
// colour depends on that pixel alone, so the parts a frame copies add up to exactly the picture one
// whole copy would give, and a frame copies only what changed.

#include <SDL.h>
#include <cairo.h>

#include <vector>

#include "shell/PhoneViewport.h"

namespace mirthly::shell {

class FrameScaler {
 public:
  // Copies the window pixels `to` (inside the picture of `view`) from `frame` (the phone's
  // pixels, ARGB) into `window`. False, with nothing copied, when the window's pixels are not
  // 32-bit RGB.
  bool copy(cairo_surface_t* frame, const PhoneViewport& view, SDL_Surface* window,
            const PixelRect& to);
  // After the phone pixels [x0, x1) × [y0, y1) of `frame` moved down by `dy` rows (up when
  // negative) and were painted again where needed: the window pixels that show them follow,
  // each window row copied from the window row that showed the same phone row before the move,
  // and scaled again from `frame` where no window row showed it. False, with nothing done, when
  // `copy` could not copy.
  bool move(cairo_surface_t* frame, const PhoneViewport& view, SDL_Surface* window, int x0, int y0,
            int x1, int y1, int dy);

 private:
  // The phone column or row under each window column or row of the picture, for one viewport.
  void prepare(const PhoneViewport& view, int phoneWidth, int phoneHeight);
  PixelRect picture_;
  double scale_ = 0;
  std::vector<int> columns_;
  std::vector<int> rows_;
  // The picture row showing each phone row (-1: none).
  std::vector<int> rowOfPhoneRow_;
};

}  // namespace mirthly::shell
