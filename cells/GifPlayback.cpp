#include "cells/GifPlayback.h"

#include <algorithm>

#include "kit/foundation/Dispatch.h"
#include "kit/media/ImageLoader.h"
#include "kit/media/WebImage.h"
#include "kit/ui/NamedImage.h"

namespace mirthly {

GifPlayback::GifPlayback(std::weak_ptr<kit::ImageView> box, std::weak_ptr<kit::ImageView> mark,
                         std::weak_ptr<kit::ImageView> placeholder)
    : box_(std::move(box)), mark_(std::move(mark)), placeholder_(std::move(placeholder)) {}

void GifPlayback::reset() {
  ++generation_;
  lookingOnDisk_ = false;
  if (task_) {
    task_->cancel();
    task_.reset();
  }
  removeRing();
}

bool GifPlayback::isPlaying() const {
  auto box = box_.lock();
  return box && box->image() && box->image()->isAnimated();
}

void GifPlayback::removeRing() {
  if (progress_) {
    progress_->removeFromSuperview();
    progress_.reset();
  }
}

void GifPlayback::showRing() {
  auto mark = mark_.lock();
  if (!mark) return;
  if (!progress_) {
    kit::Rect frame = mark->bounds();
    if (frame.size.width <= 0 || frame.size.height <= 0) frame = {0, 0, 30, 30};
    progress_ = WrenCircleProgressView::viewWithFrame(frame, {0, 0, 20, 20});
    progress_->layer()->setCornerRadius(10);
    progress_->setBackgroundColor(kit::Color::clear());
    const auto& back = progress_->backCircle();
    back->setShadowColor(kit::Color::gray());
    back->setShadowRadius(3);
    back->setShadowOffset({0, 0});
    back->setShadowOpacity(1);
    back->setFillColor(kit::Color::clear());
    back->setStrokeColor(kit::Color::fromRGB(250, 250, 250));
    const auto& fore = progress_->foreCircle();
    fore->setLineCap(kit::LineCap::Butt);
    fore->setStrokeColor(kit::Color::fromRGB(223, 223, 223));
    progress_->setProgressValue(0.2);
  }
  if (progress_->superview() != mark) mark->addSubview(progress_);
}

void GifPlayback::start(const std::string& address) {
  if (auto mark = mark_.lock()) mark->setImage(nullptr);
  // One look-up or download per record: a tap while one runs waits for it.
  if (task_ || lookingOnDisk_) return;

  auto& loader = kit::ImageLoader::shared();
  if (!loader.cache().hasDiskImageData(address)) {
    download(address);
    return;
  }
  // The data the list load left on disk is decoded on the loader's threads; the row keeps its
  // still frame meanwhile.
  lookingOnDisk_ = true;
  const std::uint64_t generation = generation_;
  std::weak_ptr<GifPlayback> weak = weak_from_this();
  loader.queryDiskCache(
      address, kit::ImageDecoding::Animated,
      [weak, generation, address](const kit::ImagePtr& image, const std::optional<std::string>&) {
        auto self = weak.lock();
        if (!self || generation != self->generation_) return;
        self->lookingOnDisk_ = false;
        if (image) {
          self->play(image);
        } else {
          self->download(address);
        }
      });
}

void GifPlayback::download(const std::string& address) {
  showRing();
  const std::uint64_t generation = generation_;
  std::weak_ptr<GifPlayback> weak = weak_from_this();
  task_ = kit::ImageLoader::shared().downloader().downloadImage(
      address,
      [weak, generation](std::int64_t received, std::int64_t expected) {
        // Reported on the network thread: the ring is moved on the main one.
        kit::dispatch::main().async([weak, generation, received, expected] {
          if (auto self = weak.lock()) self->progressed(generation, received, expected);
        });
      },
      [weak, generation](const kit::ImagePtr& image, const std::string&,
                         const kit::HttpError* error) {
        if (auto self = weak.lock()) self->finished(generation, image, error);
      },
      // The frames are kept at the pixels the row shows them with.
      kit::ImageLoader::screenPixelWidth());
}

void GifPlayback::progressed(std::uint64_t generation, std::int64_t received,
                             std::int64_t expected) {
  if (generation != generation_ || !task_ || !progress_) return;
  if (auto value = ringValue(received, expected)) progress_->setProgressValue(*value);
}

std::optional<double> GifPlayback::ringValue(std::int64_t received, std::int64_t expected) {
  // Without an expected size there is no fraction to show.
  if (expected <= 0) return std::nullopt;
  const double fraction = static_cast<double>(received) / static_cast<double>(expected);
  return std::clamp(fraction, 0.0, 1.0);
}

void GifPlayback::finished(std::uint64_t generation, const kit::ImagePtr& image,
                           const kit::HttpError* error) {
  if (generation != generation_) return;
  task_.reset();
  removeRing();
  // The downloader decoded every frame on the loader's threads.
  const kit::ImagePtr animated = error ? nullptr : image;
  if (!animated) {
    // The download failed: the row stands still again, badge and all, ready for another tap.
    if (auto mark = mark_.lock()) mark->setImage(kit::namedImage("gif"));
    return;
  }
  play(animated);
}

void GifPlayback::play(const kit::ImagePtr& animated) {
  auto box = box_.lock();
  if (!box) return;
  // A list load still running would put its still frame over the playing GIF when it ends.
  kit::cancelCurrentImageLoad(box);
  if (auto placeholder = placeholder_.lock()) placeholder->setHidden(true);
  box->setImage(animated);
}

}  // namespace mirthly
