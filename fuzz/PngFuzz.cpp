// PNG pictures from the network and the photo album: decoded whole, or a row at a time into a
// smaller width, or refused, never a crash or a read outside the bitmap. The generic decoder gets
// only what starts as a PNG does: the other formats it reads have targets of their own (a corpus
// grown here would otherwise fill with small GIFs decoded through it).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit/media/ImageData.h"
#include "kit/media/PngCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const kit::ImagePtr image = kit::PngCodec::decode(bytes)) {
    // Touch the corners, so a bitmap smaller than its declared size shows.
    (void)image->pixelAt(0, 0);
    (void)image->pixelAt(image->pixelWidth() - 1, image->pixelHeight() - 1);
  }
  // Decoded a row at a time into 3 pixels wide when the PNG is wider (an interlaced one pass by
  // pass, when that costs less than decoding it whole).
  if (const kit::ImagePtr fitted = kit::PngCodec::decodeToFit(bytes, 1, 3)) {
    (void)fitted->pixelAt(fitted->pixelWidth() - 1, fitted->pixelHeight() - 1);
  }
  static constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
  if (bytes.substr(0, kSignature.size()) == kSignature) (void)kit::imageWithData(bytes, 2);
  return 0;
}
