#pragma once
// How a picture of a record's size is shown, the same in every list row and on the detail screen:
// whether it is long (opened in the photo viewer, cut in a row) and how tall it is at a width.

#include "kit/ui/Geometry.h"

namespace mirthly {

class PictureProportions {
 public:
  PictureProportions() = delete;

  // Long when height / width is strictly greater than the screen's. A picture without a usable
  // size (zero, negative, missing or not finite) is never long.
  static bool isLong(double width, double height, kit::Size screen);
  // The height of a box `boxWidth` wide showing a width × height picture in its own proportions;
  // 0 for a picture without a usable size, so no frame ever becomes NaN or infinite.
  static double heightAt(double width, double height, double boxWidth);
};

}  // namespace mirthly
