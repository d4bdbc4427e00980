#include "kit/media/PngCodec.h"

#include <png.h>

#include "kit/media/ImageFormat.h"
#include "kit/media/Pixels.h"

namespace kit {

namespace {

constexpr png_uint_32 kByteOrder = pixels::kLittleEndian ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;

}  // namespace

ImagePtr PngCodec::decode(std::string_view bytes, double scale) {
  if (sniffImageFormat(bytes) != ImageFormat::PNG) return nullptr;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return nullptr;
  if (!decodableSize(png.width, png.height)) {
    png_image_free(&png);
    return nullptr;
  }
  png.format = kByteOrder;
  cairo_surface_t* surface = pixels::newSurface(static_cast<int>(png.width),
                                                static_cast<int>(png.height));
  if (!surface) {
    png_image_free(&png);
    return nullptr;
  }
  cairo_surface_flush(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // The row stride is counted in components, which are bytes for 8-bit formats.
  const int ok = png_image_finish_read(&png, nullptr, cairo_image_surface_get_data(surface),
                                       stride, nullptr);
  png_image_free(&png);
  if (!ok) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  pixels::premultiply(surface);
  ImagePtr image = Image::fromSurface(surface, scale);
  cairo_surface_destroy(surface);
  return image;
}

std::optional<std::string> PngCodec::encode(const Image& image) {
  const std::string straight = pixels::straightPixels(image.surface());
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.pixelWidth());
  png.height = static_cast<png_uint_32>(image.pixelHeight());
  png.format = kByteOrder;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, straight.data(), 0, nullptr)) {
    png_image_free(&png);
    return std::nullopt;
  }
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, straight.data(), 0, nullptr)) {
    png_image_free(&png);
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

}  // namespace kit
