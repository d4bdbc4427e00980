/*
 * Keeps one page's pictures. requestPageImage records each address once and either reads a file:
 * picture at once or queues it. pump() starts up to kMaxFetches image-loader fetches, and
 * received() stores each answer, frees its slot and pumps again. keep() and drop() keep bytes_ and
 * held_ in step, and fitBudget() runs after each arrival to let go of the pictures drawn farthest
 * from the screen. pageImageToDraw, called as the page paints, records each box, has large
 * pictures scaled down off the main thread and asks again for dropped ones.
 */
#include "kit/web/PagePictures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "kit/foundation/Dispatch.h"
#include "kit/foundation/Log.h"
#include "kit/media/ImageCache.h"
#include "kit/media/ImageData.h"
#include "kit/media/ImageDecodeQueue.h"
#include "kit/media/ImageFit.h"
#include "kit/media/ImageLoader.h"
#include "kit/net/URLComponents.h"
#include "kit/ui/Screen.h"
#include "kit/web/PageLimits.h"
#include "kit/web/PageLoads.h"

namespace kit {

namespace {

// How far `box` lies from `screen`: 0 when they overlap.
double distance(const Rect& box, const Rect& screen) {
  // The gap along each axis is 0 when the spans overlap, and the larger gap is returned. Example:
  // box x 0–100 and screen x 300–500 give dx = max(0, 300−100, 0−500) = 200.
  const double dx = std::max({0.0, screen.x() - box.maxX(), box.x() - screen.maxX()});
  const double dy = std::max({0.0, screen.y() - box.maxY(), box.y() - screen.maxY()});
  return std::max(dx, dy);
}

}  // namespace

std::shared_ptr<PagePictures> PagePictures::create(bool filesAllowed, VisibleRect visibleRect,
                                                   Arrived arrived) {
  return std::make_shared<PagePictures>(filesAllowed, std::move(visibleRect), std::move(arrived));
}

PagePictures::PagePictures(bool filesAllowed, VisibleRect visibleRect, Arrived arrived)
    : filesAllowed_(filesAllowed),
      visibleRect_(std::move(visibleRect)),
      arrived_(std::move(arrived)) {}

// Only fetches still under way hold a token; received() resets it when an answer comes.
PagePictures::~PagePictures() {
  for (const auto& [url, entry] : entries_) {
    if (entry.token) ImageLoader::shared().cancelLoad(entry.token.get());
  }
}

ImagePtr PagePictures::pageImage(const std::string& url) {
  auto it = entries_.find(url);
  return it == entries_.end() ? nullptr : it->second.image;
}

std::optional<Size> PagePictures::pageImageSize(const std::string& url) {
  auto it = entries_.find(url);
  return it == entries_.end() ? std::nullopt : it->second.size;
}

ImagePtr PagePictures::pageImageToDraw(const std::string& url, const Rect& box) {
  auto it = entries_.find(url);
  if (it == entries_.end()) return nullptr;
  it->second.drawn = box;
  // The box width in screen pixels, rounded up: a 250-point box at scale 2 asks for 500. fitToBox
  // may drop the picture here when it is drawn wider than it was scaled to, and the check below
  // then asks for it again in the same call.
  fitToBox(url, it->second, static_cast<int>(std::ceil(box.width() * Screen::main().scale())));
  if (!it->second.image && it->second.size && !it->second.token && !it->second.queued) {
    // Dropped: asked for again. The memory cache answers at once, inside this call.
    drawing_ = &it->first;
    enqueue(url, false);
    drawing_ = nullptr;
    // drawing_ marks this url so that a synchronous answer does not call the owner back during the
    // paint; the entry is then looked up again instead of reusing the earlier iterator.
    it = entries_.find(url);
  }
  return it == entries_.end() ? nullptr : it->second.image;
}

void PagePictures::requestPageImage(const std::string& url) {
  if (entries_.count(url) != 0) return;
  const std::string scheme = URLComponents::schemeOf(url);
  // Pictures on disk are for pages that came from disk themselves.
  if (scheme == "file" && !filesAllowed_) return;
  if (scheme != "file" && scheme != "http" && scheme != "https") return;
  // Creates the empty entry. File pictures stay out of pending_ because they are read within this
  // call.
  entries_[url];
  if (scheme != "file") pending_.insert(url);
  enqueue(url, true);
}

void PagePictures::enqueue(const std::string& url, bool first) {
  Entry& entry = entries_[url];
  // A file: picture is read synchronously. The owner is not told on the first read or while the
  // picture is being drawn, and an unreadable file is marked failed.
  if (URLComponents::schemeOf(url) == "file") {
    entry.queued = false;
    ImagePtr image;
    if (auto path = PageLoads::filePath(url)) image = imageWithContentsOfFile(*path);
    if (image) {
      const bool newSize = !entry.size;
      keep(url, entry, image);
      fitBudget();
      if (!first && arrived_ && drawing_ == nullptr) arrived_(url, newSize);
    } else {
      entry.failed = true;
    }
    return;
  }
  entry.queued = true;
  // A picture wanted on screen goes before the ones the page named as it was built.
  if (first) {
    queue_.push_back(url);
  } else {
    queue_.push_front(url);
  }
  pump();
}

void PagePictures::pump() {
  // Starts queued fetches until kMaxFetches are running; an entry no longer marked queued is
  // passed over.
  while (fetching_ < kMaxFetches && !queue_.empty()) {
    const std::string url = std::move(queue_.front());
    queue_.pop_front();
    auto it = entries_.find(url);
    if (it == entries_.end() || !it->second.queued) continue;
    fetch(url);
  }
}

void PagePictures::fetch(const std::string& url) {
  Entry& entry = entries_[url];
  entry.queued = false;
  // The token names this fetch to the image loader for cancelLoad, and its presence marks the
  // fetch as under way.
  entry.token = std::make_shared<int>(0);
  ++fetching_;
  std::weak_ptr<PagePictures> weak = weak_from_this();
  ImageLoader::shared().loadImage(
      entry.token, "", url, nullptr, ImageLoadOptionsNone, [](const ImagePtr&) {}, {},
      [weak](const ImagePtr& image, const HttpError*, ImageCacheType, const std::string& url) {
        if (auto self = weak.lock()) self->received(url, image);
      });
}

void PagePictures::received(const std::string& url, const ImagePtr& image) {
  auto it = entries_.find(url);
  // An answer with no token under way leaves fetching_ untouched.
  if (it == entries_.end() || !it->second.token) return;
  Entry& entry = it->second;
  entry.token.reset();
  --fetching_;
  // A size counts as new when it is the first, or when it differs from the one the layout has. A
  // failed re-fetch of a dropped picture keeps its size and is not marked failed.
  const bool newSize = image && (!entry.size || *entry.size != image->size());
  if (image) {
    keep(url, entry, image);
  } else if (!entry.size) {
    entry.failed = true;
  }
  // Leaves pending_ whether the picture came or failed, so hasPending() can turn false.
  pending_.erase(url);
  fitBudget();
  // Keeps this object alive through the owner's answer, which may start a new page.
  auto self = shared_from_this();
  const bool beingDrawn = drawing_ != nullptr && *drawing_ == url;
  if (arrived_ && !beingDrawn) arrived_(url, newSize);
  pump();
}

void PagePictures::keep(const std::string& url, Entry& entry, const ImagePtr& image) {
  // The old image's cost comes off before the new one's is added, so bytes_ stays the sum over the
  // held pictures.
  if (entry.image) bytes_ -= ImageCache::costOf(*entry.image);
  entry.image = image;
  // The layout keeps the size a picture came with: a copy scaled down for its box may differ
  // from it by a rounding.
  if (!entry.size || entry.fittedWidth == 0) entry.size = image->size();
  entry.failed = false;
  bytes_ += ImageCache::costOf(*image);
  held_.insert(url);
}

void PagePictures::drop(const std::string& url, Entry& entry) {
  bytes_ -= ImageCache::costOf(*entry.image);
  entry.image.reset();
  held_.erase(url);
}

void PagePictures::fitToBox(const std::string& url, Entry& entry, int pixelWidth) {
  if (!entry.image || entry.fitting || pixelWidth <= 0) return;
  if (entry.fittedWidth > 0 && pixelWidth > entry.fittedWidth) {
    // Drawn larger than it was scaled down to: let go, and asked for again as drawn.
    drop(url, entry);
    entry.fittedWidth = 0;
    return;
  }
  // Scaled only when the picture is more than twice the box: a 1200-pixel picture in a 500-pixel
  // box (1200 > 1000) goes to 500, while in a 600-pixel box it stays.
  if (entry.image->pixelWidth() <= 2 * pixelWidth) return;
  entry.fitting = true;
  std::weak_ptr<PagePictures> weak = weak_from_this();
  ImageDecodeQueue::shared().async(
      [weak, url, from = entry.image, pixelWidth]() mutable {
        ImagePtr to = fitToPixelWidth(from, pixelWidth);
        dispatch::main().async([weak, url, from = std::move(from), to = std::move(to), pixelWidth] {
          if (auto self = weak.lock()) self->fitted(url, from, to, pixelWidth);
        });
      },
      ImageDecodeQueue::Size::Small);
}

void PagePictures::fitted(const std::string& url, const ImagePtr& from, const ImagePtr& to,
                          int pixelWidth) {
  auto it = entries_.find(url);
  if (it == entries_.end()) return;
  Entry& entry = it->second;
  entry.fitting = false;
  // Replaced or let go meanwhile: the scaled copy is of no use.
  if (entry.image != from || !to) return;
  // Set before keep(), so that keep() leaves the size the picture came with in place.
  entry.fittedWidth = pixelWidth;
  keep(url, entry, to);
}

void PagePictures::fitBudget() {
  const std::size_t budget = PageLimits::current().pictureBytes;
  if (bytes_ <= budget) return;
  const Rect screen = visibleRect_ ? visibleRect_() : Rect();
  while (bytes_ > budget) {
    const std::string* farthest = nullptr;
    double farthestDistance = 0;
    // A picture never drawn scores infinity and ends the search. One overlapping the screen scores
    // 0, which never beats the starting 0, so it is never picked.
    for (const auto& url : held_) {
      const Entry& entry = entries_.at(url);
      const double d =
          entry.drawn ? distance(*entry.drawn, screen) : std::numeric_limits<double>::infinity();
      if (d > farthestDistance) {
        farthest = &url;
        farthestDistance = d;
        if (!entry.drawn) break;  // none is farther
      }
    }
    if (farthest == nullptr) return;  // everything held is on screen
    // Copied before drop(), which erases the string the pointer refers to from held_.
    const std::string url = *farthest;
    drop(url, entries_.at(url));
  }
}

}  // namespace kit
