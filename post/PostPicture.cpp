/*
 * Turns a picked album asset into upload bytes. A GIF keeps its bytes and is refused when it is
 * larger than `maxBytes`. Anything else is re-encoded as a JPEG and shrunk until it fits.
 * `uniquePath` then finds a file name in the target folder that no existing file uses.
 */
#include "post/PostPicture.h"

#include <cmath>

#include "kit/foundation/FileManager.h"
#include "kit/media/ImageData.h"
#include "kit/ui/GraphicsContext.h"

namespace mirthly {

std::string PostPicture::extensionFromURL(std::string_view url) {
  // The library's addresses read "...?id=<id>&ext=JPG"; the kind is the part after "&".
  const size_t amp = url.find('&');
  if (amp == std::string_view::npos) return {};
  std::string_view rest = url.substr(amp + 1);
  // Only the first parameter after "&" counts, cut at the next "&": "x?id=1&ext=JPG&v=2" gives
  // "JPG", while "x?id=1&v=2&ext=GIF" gives "".
  rest = rest.substr(0, rest.find('&'));
  constexpr std::string_view prefix = "ext=";
  if (rest.substr(0, prefix.size()) != prefix) return {};
  return std::string(rest.substr(prefix.size()));
}

PostPicture::Result PostPicture::prepare(const kit::Asset& asset, std::uintmax_t maxBytes) {
  Result result;
  // The match is exact, so a lower-case "gif" or a missing extension takes the JPEG path below.
  if (extensionFromURL(asset.url()) == "GIF") {
    result.extension = "gif";
    // Refused before anything is written, so an oversized GIF leaves no file behind.
    const auto size = asset.size();
    // The library may not know the size. Then the bytes are read and measured at the second check
    // instead. A file of exactly `maxBytes` passes both checks.
    if (size && *size > maxBytes) {
      result.outcome = Outcome::GifTooLarge;
      return result;
    }
    auto bytes = asset.bytes();
    // Unreadable bytes leave the default Unreadable outcome; the extension is already "gif".
    if (!bytes) return result;
    if (bytes->size() > maxBytes) {
      result.outcome = Outcome::GifTooLarge;
      return result;
    }
    result.bytes = std::move(*bytes);
    result.outcome = Outcome::Ready;
    return result;
  }
  result.extension = "jpg";
  auto jpeg = jpegWithin(asset.fullResolutionImage(), maxBytes);
  if (!jpeg) return result;
  result.bytes = std::move(*jpeg);
  result.outcome = Outcome::Ready;
  return result;
}

std::optional<std::string> PostPicture::jpegWithin(const kit::ImagePtr& image,
                                                   std::uintmax_t maxBytes) {
  if (!image) return std::nullopt;
  auto data = kit::JPEGRepresentation(image, 1.0);
  // Each pass takes the floor of 0.9 of each side, for example 1000×800, then 900×720, then
  // 810×648. The loop ends when the data fits, when a side would drop below 1, or when encoding
  // fails; a failed encoding returns nullopt.
  while (data && data->size() > maxBytes) {
    auto decoded = kit::imageWithData(*data);
    if (!decoded) return std::nullopt;
    const double w = std::floor(decoded->pixelWidth() * 0.9);
    const double h = std::floor(decoded->pixelHeight() * 0.9);
    if (w < 1 || h < 1) return std::nullopt;
    kit::ImageContext context({w, h}, false, 1);
    context.context().drawImage(*decoded, {0, 0, w, h});
    data = kit::JPEGRepresentation(context.image(), 0.8);
  }
  return data;
}

std::filesystem::path PostPicture::uniquePath(const std::filesystem::path& folder,
                                              const std::string& baseName,
                                              const std::string& extension) {
  // The time-based name repeats within a second and twelve hours apart.
  auto path = folder / (baseName + "." + extension);
  // With "a.jpg" taken, the next try is "a-2.jpg", then "a-3.jpg", until a name is free.
  for (int n = 2; kit::files::exists(path); ++n) {
    // NOLINTNEXTLINE(performance-inefficient-string-concatenation): runs only on a name clash
    path = folder / (baseName + "-" + std::to_string(n) + "." + extension);
  }
  return path;
}

}  // namespace mirthly
