#pragma once
// An immutable bitmap image (cairo ARGB32, premultiplied) with a scale, or an animated image made
// of frames with per-frame delays. Sizes are in points: pixels / scale.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <cairo.h>

#include "kit/ui/Geometry.h"

namespace kit {

class Image;
using ImagePtr = std::shared_ptr<Image>;

class Image {
 public:
  // Takes its own reference to `surface` (any cairo image surface; other formats are copied to
  // ARGB32). nullptr when `surface` is null, in an error state or empty.
  static ImagePtr fromSurface(cairo_surface_t* surface, double scale = 1);
  // An animated image: `frames` are still images of one size, `frameDelays` their durations in
  // seconds (missing or non-positive delays count as 0.1 s). nullptr when there are no frames.
  static ImagePtr animated(std::vector<ImagePtr> frames, std::vector<double> frameDelays);

  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  Size size() const;
  double scale() const { return scale_; }
  int pixelWidth() const;
  int pixelHeight() const;
  // The bitmap (the first frame of an animated image). Owned by the image.
  cairo_surface_t* surface() const;

  // Frames of an animated image; empty for a still image.
  const std::vector<ImagePtr>& images() const { return frames_; }
  const std::vector<double>& frameDelays() const { return delays_; }
  // Sum of the frame delays; 0 for a still image.
  double duration() const { return duration_; }
  bool isAnimated() const { return !frames_.empty(); }
  // The frame shown `seconds` after playing started (looping); the image itself when still.
  const Image& frameAt(double seconds) const;
  size_t frameIndexAt(double seconds) const;

  // The asset name the image was loaded under ("" for made images), for view-tree dumps.
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }

  // Unique to this image for the process's life (keys its scaled copies).
  std::uint64_t serial() const { return serial_; }

  // The ARGB32 pixel at (x, y) in pixels as 0xAARRGGBB, un-premultiplied; 0 outside.
  unsigned pixelAt(int x, int y) const;

 private:
  Image();
  std::uint64_t serial_;
  cairo_surface_t* surface_ = nullptr;
  double scale_ = 1;
  std::vector<ImagePtr> frames_;
  std::vector<double> delays_;
  double duration_ = 0;
  std::string name_;
};

}  // namespace kit
