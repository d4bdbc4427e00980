/*
 * Decodes GIF bytes through codec::Gif into cairo surfaces and wraps them as Images.
 * decodeFirstFrame asks for one frame; decodeAnimated asks for up to kMaxAnimationFrames, possibly
 * narrowed to fitWidth.
 */
#include "kit/media/GifCodec.h"

#include <utility>
#include <vector>

#include "kit/codec/Gif.h"
#include "kit/codec/ImageFormat.h"

namespace kit {

ImagePtr GifCodec::decodeFirstFrame(std::string_view bytes, double scale) {
  const codec::GifFrames decoded = codec::Gif::decode(bytes, 1);
  if (decoded.frames.empty()) return nullptr;
  return Image::fromSurface(decoded.frames.front().get(), scale);
}

ImagePtr GifCodec::decodeAnimated(std::string_view bytes, double scale, int fitWidth) {
  codec::GifFrames decoded = codec::Gif::decode(bytes, kMaxAnimationFrames, fitWidth);
  if (decoded.frames.empty()) return nullptr;
  // Frames kept narrower than the screen keep its size in points: their scale grows to match.
  const int kept = cairo_image_surface_get_width(decoded.frames.front().get());
  // Example: a screen 400 pixels wide kept at 200 pixels with scale 2 gets scale 1, so the picture
  // is still 200 points wide.
  if (kept < decoded.screenWidth) scale *= double(kept) / double(decoded.screenWidth);
  // A single decoded frame becomes a still image, not a one-frame animation.
  if (decoded.frames.size() == 1) return Image::fromSurface(decoded.frames.front().get(), scale);
  std::vector<ImagePtr> frames;
  frames.reserve(decoded.frames.size());
  for (const codec::Surface& frame : decoded.frames) {
    frames.push_back(Image::fromSurface(frame.get(), scale));
  }
  return Image::animated(std::move(frames), std::move(decoded.delays));
}

}  // namespace kit
