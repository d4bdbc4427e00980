#include "server/ImageProbe.h"

#include <atomic>
#include <semaphore>

#include "kit/codec/Gif.h"
#include "kit/codec/ImageFormat.h"
#include "kit/codec/Jpeg.h"
#include "kit/codec/Png.h"

namespace mirthly::server {

namespace {

std::counting_semaphore<ImageProbe::kConcurrentDecodes>& decodes() {
  static std::counting_semaphore<ImageProbe::kConcurrentDecodes> slots(
      ImageProbe::kConcurrentDecodes);
  return slots;
}

std::atomic<int> running{0};

// Holds one of the decode slots for as long as it lives.
class DecodeSlot {
 public:
  DecodeSlot() {
    decodes().acquire();
    ++running;
  }
  ~DecodeSlot() {
    --running;
    decodes().release();
  }
  DecodeSlot(const DecodeSlot&) = delete;
  DecodeSlot& operator=(const DecodeSlot&) = delete;
};

kit::codec::Surface decode(kit::ImageFormat format, std::string_view bytes) {
  switch (format) {
    case kit::ImageFormat::PNG:
      return kit::codec::Png::decode(bytes);
    case kit::ImageFormat::JPEG:
      return kit::codec::Jpeg::decode(bytes);
    case kit::ImageFormat::GIF: {
      kit::codec::GifFrames gif = kit::codec::Gif::decode(bytes, 1);
      return gif.frames.empty() ? nullptr : std::move(gif.frames.front());
    }
    case kit::ImageFormat::Unknown:
      break;
  }
  return nullptr;
}

}  // namespace

int ImageProbe::decodesRunning() { return running.load(); }

std::optional<ImageInfo> ImageProbe::probe(std::string_view bytes) {
  const kit::ImageFormat format = kit::sniffImageFormat(bytes);
  const auto header = kit::readImageHeader(bytes);
  // A GIF may leave its logical screen empty; its first frame then gives the size.
  if (header && !kit::acceptedSize(format, header->width, header->height)) return std::nullopt;
  if (!header && format != kit::ImageFormat::GIF) return std::nullopt;
  int width = 0;
  int height = 0;
  {
    // Each decode may hold a picture of the decoders' bound: only a few run at once, however
    // many uploads arrive together.
    const kit::codec::Surface picture = [&] {
      const DecodeSlot slot;
      return decode(format, bytes);
    }();
    if (!picture) return std::nullopt;
    width = cairo_image_surface_get_width(picture.get());
    height = cairo_image_surface_get_height(picture.get());
  }
  // A large JPEG decodes scaled down; the picture keeps the size it declares.
  if (header) {
    width = static_cast<int>(header->width);
    height = static_cast<int>(header->height);
  }
  const std::string extension = format == kit::ImageFormat::JPEG  ? "jpg"
                                : format == kit::ImageFormat::PNG ? "png"
                                                                  : "gif";
  return ImageInfo{extension, kit::imageFormatMimeType(format), width, height};
}

}  // namespace mirthly::server
