/*
 * Fits the phone's screen into a window by one scale factor, centres the scaled picture, and
 * converts points between window and phone using that factor and the picture's offset, both fixed
 * in the constructor. The static firstWindow works alone: it shrinks the phone, never grows it, to
 * the desktop's usable area less the window frame.
 */
#include "shell/PhoneViewport.h"

#include <algorithm>
#include <cmath>

namespace mirthly::shell {

// Each size is raised to at least 1, so the divisions below never divide by zero.
PhoneViewport::PhoneViewport(int phoneWidth, int phoneHeight, int windowWidth, int windowHeight)
    : phoneWidth_(std::max(1, phoneWidth)),
      phoneHeight_(std::max(1, phoneHeight)),
      windowWidth_(std::max(1, windowWidth)),
      windowHeight_(std::max(1, windowHeight)) {
  // For a 375×667 phone in a 750×1000 window the factors are 2.0 and about 1.499, so the height
  // fills the window, the width becomes lround(562.2) = 562, and the picture starts at x = (750 −
  // 562) / 2 = 94.
  scale_ = std::min(double(windowWidth_) / phoneWidth_, double(windowHeight_) / phoneHeight_);
  // The side that limits the scale fills the window exactly; the other is centred.
  const int width =
      std::clamp(static_cast<int>(std::lround(phoneWidth_ * scale_)), 1, windowWidth_);
  const int height =
      std::clamp(static_cast<int>(std::lround(phoneHeight_ * scale_)), 1, windowHeight_);
  picture_ = {(windowWidth_ - width) / 2, (windowHeight_ - height) / 2, width, height};
}

bool PhoneViewport::isOneToOne() const {
  // The window must also match the phone exactly; a matching picture alone still leaves margins in
  // a larger window.
  return picture_ == PixelRect{0, 0, phoneWidth_, phoneHeight_} && windowWidth_ == phoneWidth_ &&
         windowHeight_ == phoneHeight_;
}

kit::Point PhoneViewport::phonePixelAt(double windowX, double windowY) const {
  // Points on the margins give negative phone coordinates or ones beyond the phone's size.
  return {(windowX - picture_.x) / scale_, (windowY - picture_.y) / scale_};
}

kit::Point PhoneViewport::windowPixelOf(kit::Point phonePixel) const {
  return {picture_.x + phonePixel.x * scale_, picture_.y + phonePixel.y * scale_};
}

PixelRect PhoneViewport::windowRectOf(int x0, int y0, int x1, int y1) const {
  // Left and top round down and right and bottom round up, so partly covered window pixels are
  // included; at scale 1.5, phone columns [1, 2) become window columns 1 to 3, two pixels wide.
  const int left = picture_.x + static_cast<int>(std::floor(x0 * scale_));
  const int top = picture_.y + static_cast<int>(std::floor(y0 * scale_));
  // Right and bottom are clipped to the picture, and an empty or reversed range yields a width or
  // height of 0.
  const int right =
      std::min(picture_.x + picture_.width, picture_.x + static_cast<int>(std::ceil(x1 * scale_)));
  const int bottom =
      std::min(picture_.y + picture_.height, picture_.y + static_cast<int>(std::ceil(y1 * scale_)));
  return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

PixelRect PhoneViewport::firstWindow(int phoneWidth, int phoneHeight, const PixelRect& usable,
                                     const WindowFrame& frame) {
  phoneWidth = std::max(1, phoneWidth);
  phoneHeight = std::max(1, phoneHeight);
  const int roomWidth = usable.width - frame.left - frame.right;
  const int roomHeight = usable.height - frame.top - frame.bottom;
  // When the frame leaves no room, fit stays 1 and the window gets the phone's full size.
  double fit = 1;
  if (roomWidth > 0 && roomHeight > 0) {
    fit = std::min({1.0, double(roomWidth) / phoneWidth, double(roomHeight) / phoneHeight});
  }
  const int width = std::max(1, static_cast<int>(std::floor(phoneWidth * fit)));
  const int height = std::max(1, static_cast<int>(std::floor(phoneHeight * fit)));
  // Centred with its frame in the usable area; the contents start inside the frame.
  const int outerWidth = width + frame.left + frame.right;
  const int outerHeight = height + frame.top + frame.bottom;
  // A window larger than the usable area starts at its top-left corner, not at a negative offset.
  const int x = usable.x + std::max(0, (usable.width - outerWidth) / 2) + frame.left;
  const int y = usable.y + std::max(0, (usable.height - outerHeight) / 2) + frame.top;
  return {x, y, width, height};
}

}  // namespace mirthly::shell
