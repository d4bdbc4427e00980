/*
 * Chooses a codec from the format that sniffImageFormat reads from the bytes' signature, and
 * reports each decode to an optional test observer before it starts. Fit-width decoding asks the
 * JPEG and PNG codecs to scale while they decode, asks the GIF codec to scale each frame, and then
 * passes the result through fitToPixelWidth. Each public entry point reports a decode to the
 * observer exactly once.
 */
#include "kit/media/ImageData.h"

#include <memory>
#include <mutex>

#include "kit/codec/ImageFormat.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/SharedState.h"
#include "kit/foundation/Strings.h"
#include "kit/media/GifCodec.h"
#include "kit/media/ImageFit.h"
#include "kit/media/JpegCodec.h"
#include "kit/media/PngCodec.h"

namespace kit {

namespace {

std::mutex observerMutex;
// Stored as a pointer to a const function, so observe can copy it under the lock and call it
// outside the lock; a replacement then never waits for a running call, and the old function stays
// alive until that call ends.
std::shared_ptr<const std::function<void(std::string_view)>> observer;

const bool observerReset =
    SharedState::registerReset("ImageDecodeObserver", [] { setImageDecodeObserverForTesting({}); });

void observe(std::string_view bytes) {
  std::shared_ptr<const std::function<void(std::string_view)>> current;
  {
    std::lock_guard lock(observerMutex);
    current = observer;
  }
  if (current) (*current)(bytes);
}

}  // namespace

void setImageDecodeObserverForTesting(std::function<void(std::string_view bytes)> watch) {
  // An empty function is stored as null, so observe calls nothing.
  auto next = watch
                  ? std::make_shared<const std::function<void(std::string_view)>>(std::move(watch))
                  : nullptr;
  std::lock_guard lock(observerMutex);
  observer = std::move(next);
}

ImagePtr imageWithData(std::string_view bytes, double scale) {
  observe(bytes);
  switch (sniffImageFormat(bytes)) {
    case ImageFormat::PNG:
      return PngCodec::decode(bytes, scale);
    case ImageFormat::JPEG:
      return JpegCodec::decode(bytes, scale);
    case ImageFormat::GIF:
      return GifCodec::decodeFirstFrame(bytes, scale);
    case ImageFormat::Unknown:
      break;
  }
  return nullptr;
}

ImagePtr animatedGIFWithData(std::string_view bytes) {
  // Only the GIF branch reports here: the other formats go through imageWithData, which reports
  // for itself.
  if (sniffImageFormat(bytes) == ImageFormat::GIF) {
    observe(bytes);
    return GifCodec::decodeAnimated(bytes, 1);
  }
  return imageWithData(bytes, 1);
}

ImagePtr animatedGIFWithData(std::string_view bytes, int fitWidth) {
  // A width that is not positive means the whole picture.
  if (fitWidth <= 0) return animatedGIFWithData(bytes);
  ImagePtr image;
  const ImageFormat format = sniffImageFormat(bytes);
  if (format == ImageFormat::JPEG) {
    observe(bytes);
    image = JpegCodec::decodeToFit(bytes, 1, fitWidth);
  } else if (format == ImageFormat::PNG) {
    observe(bytes);
    image = PngCodec::decodeToFit(bytes, 1, fitWidth);
  } else if (format == ImageFormat::GIF) {
    observe(bytes);
    image = GifCodec::decodeAnimated(bytes, 1, fitWidth);
  } else {
    // Unknown bytes reach imageWithData, which reports them and gives nullptr.
    image = animatedGIFWithData(bytes);
  }
  // A picture already no wider than fitWidth, or a null one, comes back from fitToPixelWidth
  // unchanged.
  return fitToPixelWidth(image, fitWidth);
}

ImagePtr imageWithContentsOfFile(const std::filesystem::path& path) {
  const std::optional<std::string> bytes = files::readBytes(path);
  if (!bytes) return nullptr;
  const std::string stem = path.stem().string();
  double scale = 1;
  if (hasSuffix(stem, "@2x")) scale = 2;
  if (hasSuffix(stem, "@3x")) scale = 3;
  return imageWithData(*bytes, scale);
}

std::optional<std::string> JPEGRepresentation(const ImagePtr& image, double quality) {
  if (!image) return std::nullopt;
  return JpegCodec::encode(*image, quality);
}

std::optional<std::string> PNGRepresentation(const ImagePtr& image) {
  if (!image) return std::nullopt;
  return PngCodec::encode(*image);
}

}  // namespace kit
