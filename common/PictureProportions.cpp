/*
 * Size arithmetic for pictures; both functions reject unusable sizes first and give the neutral
 * answer, false or 0.
 */
#include "common/PictureProportions.h"

#include <cmath>

namespace mirthly {

namespace {

bool usable(double width, double height) {
  return std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0;
}

}  // namespace

bool PictureProportions::isLong(double width, double height, kit::Size screen) {
  if (!usable(width, height) || screen.width <= 0) return false;
  // Compares aspect ratios: a 100 × 300 picture (3.0) on a 320 × 568 screen (1.775) is long.
  return height / width > screen.height / screen.width;
}

double PictureProportions::heightAt(double width, double height, double boxWidth) {
  if (!usable(width, height)) return 0;
  // 200 × 100 at boxWidth 320 gives 160; a non-finite boxWidth gives infinity or NaN, caught
  // below.
  const double result = height * boxWidth / width;
  return std::isfinite(result) ? result : 0;
}

}  // namespace mirthly
