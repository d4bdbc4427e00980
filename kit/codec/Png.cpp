#include "kit/codec/Png.h"

#include <png.h>

#include <cstdint>

#include "kit/codec/ImageFormat.h"
#include "kit/codec/Pixels.h"
#include "kit/codec/PngRows.h"

namespace kit::codec {

namespace {

constexpr png_uint_32 kByteOrder = pixels::kLittleEndian ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;

// Whether no chunk claims more bytes than the data holds. libpng sizes a text chunk's buffer
// from the length the chunk declares before reading it, so a few hundred bytes claiming a 2 GiB
// chunk would reserve 2 GiB; such a file is cut short or corrupt and is refused up front.
bool chunksFitData(std::string_view bytes) {
  constexpr size_t kSignature = 8;
  constexpr size_t kChunkOverhead = 12;  // length, type, CRC
  size_t at = kSignature;
  while (bytes.size() - at >= kChunkOverhead) {
    uint32_t length = 0;
    for (size_t i = 0; i < 4; ++i) length = length << 8 | static_cast<uint8_t>(bytes[at + i]);
    if (length > bytes.size() - at - kChunkOverhead) return false;
    if (bytes.substr(at + 4, 4) == "IEND") return true;
    at += kChunkOverhead + length;
  }
  return true;  // too short for another chunk: libpng reports the cut
}

}  // namespace

Surface Png::decode(std::string_view bytes) {
  if (sniffImageFormat(bytes) != ImageFormat::PNG || !chunksFitData(bytes)) return nullptr;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return nullptr;
  if (!decodableSize(png.width, png.height)) {
    png_image_free(&png);
    return nullptr;
  }
  png.format = kByteOrder;
  Surface surface(pixels::newSurface(static_cast<int>(png.width), static_cast<int>(png.height)));
  if (!surface) {
    png_image_free(&png);
    return nullptr;
  }
  cairo_surface_flush(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  // The row stride is counted in components, which are bytes for 8-bit formats.
  const int ok = png_image_finish_read(&png, nullptr, cairo_image_surface_get_data(surface.get()),
                                       stride, nullptr);
  png_image_free(&png);
  if (!ok) return nullptr;
  pixels::premultiply(surface.get());
  return surface;
}

Surface Png::decode(std::string_view bytes, int fitWidth) {
  if (fitWidth <= 0) return decode(bytes);
  const std::optional<ImageHeader> header = readImageHeader(bytes);
  if (!header || header->width <= fitWidth || !chunksFitData(bytes)) return decode(bytes);
  if (Surface rows = decodePngRowsToWidth(bytes, fitWidth)) return rows;
  return decode(bytes);
}

std::optional<std::string> Png::encode(cairo_surface_t* surface) {
  const std::string straight = pixels::straightPixels(surface);
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(cairo_image_surface_get_width(surface));
  png.height = static_cast<png_uint_32>(cairo_image_surface_get_height(surface));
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

}  // namespace kit::codec
