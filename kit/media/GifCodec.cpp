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

ImagePtr GifCodec::decodeAnimated(std::string_view bytes, double scale) {
  codec::GifFrames decoded = codec::Gif::decode(bytes, kMaxAnimationFrames);
  if (decoded.frames.empty()) return nullptr;
  if (decoded.frames.size() == 1) return Image::fromSurface(decoded.frames.front().get(), scale);
  std::vector<ImagePtr> frames;
  frames.reserve(decoded.frames.size());
  for (const codec::Surface& frame : decoded.frames) {
    frames.push_back(Image::fromSurface(frame.get(), scale));
  }
  return Image::animated(std::move(frames), std::move(decoded.delays));
}

}  // namespace kit
