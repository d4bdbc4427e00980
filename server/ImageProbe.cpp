#include "server/ImageProbe.h"

#include "kit/codec/Gif.h"
#include "kit/codec/ImageFormat.h"
#include "kit/codec/Jpeg.h"
#include "kit/codec/Png.h"

namespace mirthly::server {

namespace {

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

std::optional<ImageInfo> ImageProbe::probe(std::string_view bytes) {
  const kit::ImageFormat format = kit::sniffImageFormat(bytes);
  const auto header = kit::readImageHeader(bytes);
  // A GIF may leave its logical screen empty; its first frame then gives the size.
  if (header && !kit::decodableSize(header->width, header->height))
    return std::nullopt;
  if (!header && format != kit::ImageFormat::GIF)
    return std::nullopt;
  const kit::codec::Surface picture = decode(format, bytes);
  if (!picture)
    return std::nullopt;
  const std::string extension = format == kit::ImageFormat::JPEG  ? "jpg"
                                : format == kit::ImageFormat::PNG ? "png"
                                                                  : "gif";
  return ImageInfo{extension, kit::imageFormatMimeType(format),
                   cairo_image_surface_get_width(picture.get()),
                   cairo_image_surface_get_height(picture.get())};
}

}  // namespace mirthly::server
