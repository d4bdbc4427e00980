// GIF pictures from the network: the first frame and the animation (whole, and kept 3 pixels
// wide), each decoded or refused, never a crash or a read outside a frame.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit/media/GifCodec.h"
#include "kit/media/ImageData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const kit::ImagePtr first = kit::GifCodec::decodeFirstFrame(bytes)) {
    (void)first->pixelAt(first->pixelWidth() - 1, first->pixelHeight() - 1);
  }
  if (const kit::ImagePtr animated = kit::animatedGIFWithData(bytes)) {
    for (const kit::ImagePtr& frame : animated->images()) {
      (void)frame->pixelAt(frame->pixelWidth() - 1, frame->pixelHeight() - 1);
    }
    (void)animated->frameAt(animated->duration() / 2);
  }
  if (const kit::ImagePtr fitted = kit::animatedGIFWithData(bytes, 3)) {
    for (const kit::ImagePtr& frame : fitted->images()) {
      (void)frame->pixelAt(frame->pixelWidth() - 1, frame->pixelHeight() - 1);
    }
  }
  return 0;
}
