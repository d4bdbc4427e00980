#include "kit/media/ImageLoader.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "kit/codec/ImageFormat.h"
#include "kit/foundation/Dispatch.h"
#include "kit/foundation/SharedState.h"
#include "kit/media/ImageData.h"
#include "kit/media/ImageDecodeQueue.h"
#include "kit/ui/Screen.h"

namespace kit {

// What a progress report on the network thread may touch: the flag and the caller's callback,
// never the operation (whose last reference must go on the main thread, with the view it holds).
struct ProgressRelay {
  std::atomic<bool> cancelled{false};
  ImageLoader::Progress progress;
};

struct ImageLoader::Operation {
  Key key;
  std::weak_ptr<void> target;
  std::string url;
  SetImage setImage;
  Completion completion;
  std::shared_ptr<ProgressRelay> relay = std::make_shared<ProgressRelay>();
  std::weak_ptr<Download> download;
  // Pixels wide the picture is kept at: no view shows it wider than the screen.
  int fitWidth = 0;

  bool cancelled() const { return relay->cancelled; }
};

// The progress reports of one download, handed to every load that waits for it; they may come
// on the network thread.
struct ProgressRelays {
  std::mutex mutex;
  std::vector<std::shared_ptr<ProgressRelay>> relays;

  void add(std::shared_ptr<ProgressRelay> relay) {
    std::lock_guard lock(mutex);
    relays.push_back(std::move(relay));
  }
  void report(std::int64_t received, std::int64_t expected) {
    std::lock_guard lock(mutex);
    for (const auto& relay : relays) {
      if (!relay->cancelled && relay->progress) relay->progress(received, expected);
    }
  }
};

// The loads that wait for one piece of work on an address (main thread only).
struct ImageLoader::Waiting {
  std::string url;
  std::vector<std::weak_ptr<Operation>> waiting;

  // The loads still waiting, cancelled ones left out.
  std::vector<std::shared_ptr<Operation>> takeWaiting() {
    std::vector<std::shared_ptr<Operation>> ops;
    for (const auto& weak : waiting) {
      if (auto op = weak.lock(); op && !op->cancelled()) ops.push_back(std::move(op));
    }
    waiting.clear();
    return ops;
  }
  bool anyWaiting() const {
    return std::any_of(waiting.begin(), waiting.end(), [](const std::weak_ptr<Operation>& weak) {
      auto op = weak.lock();
      return op && !op->cancelled();
    });
  }
};

// One download of an address, shared by every load that asks for it while it runs.
struct ImageLoader::Download : Waiting {
  std::shared_ptr<ImageDownloadTask> task;
  std::shared_ptr<ProgressRelays> progress = std::make_shared<ProgressRelays>();
};

// One look-up of an address in the disk cache with the decode of what it finds, shared by every
// load that asks for the address while it runs.
struct ImageLoader::DiskLook : Waiting {};

namespace {

// Failures that say nothing about the address itself.
bool isTransient(int code) {
  return code == URLError::Cancelled || code == URLError::TimedOut ||
         code == URLError::NotConnectedToInternet || code == URLError::NetworkConnectionLost ||
         code == URLError::CannotConnectToHost || code == URLError::CannotFindHost;
}

}  // namespace

ImageLoader& ImageLoader::shared() {
  static ImageLoader loader(ImageCache::shared(), ImageDownloader::shared());
  // Loads still running are cancelled without completing; failures are forgotten.
  [[maybe_unused]] static const bool registered = SharedState::registerReset("ImageLoader", [] {
    while (!loader.running_.empty()) {
      const Key key = loader.running_.begin()->first;
      loader.cancelLoad(key.first, key.second);
    }
    for (const auto& [url, download] : loader.downloads_) download->task->cancel();
    loader.downloads_.clear();
    loader.diskLooks_.clear();
    loader.clearFailedURLs();
  });
  return loader;
}

ImageLoader::ImageLoader(ImageCache& cache, ImageDownloader& downloader)
    : cache_(cache), downloader_(downloader) {}

namespace {
int suspensionDepth = 0;  // main thread only
}  // namespace

ImageLoader::Suspension::Suspension() { ++suspensionDepth; }
ImageLoader::Suspension::~Suspension() { --suspensionDepth; }
bool ImageLoader::isSuspended() { return suspensionDepth > 0; }

void ImageLoader::loadImage(const std::shared_ptr<void>& target, const std::string& slot,
                            const std::string& url, const ImagePtr& placeholder, unsigned options,
                            SetImage setImage, Progress progress, Completion completion) {
  // A load belongs to a view; without one nothing would ever receive its result.
  if (!target) return;
  const Key key{target.get(), slot};
  cancelLoad(key.first, key.second);
  if (setImage) setImage(placeholder);
  if (isSuspended()) return;

  auto op = std::make_shared<Operation>();
  op->key = key;
  op->target = target;
  op->url = url;
  op->setImage = std::move(setImage);
  op->relay->progress = std::move(progress);
  op->completion = std::move(completion);
  op->fitWidth = screenPixelWidth();

  if (url.empty() || (hasFailedBefore(url) && !(options & ImageLoadRetryFailed))) {
    const HttpError error{
        url.empty() ? static_cast<int>(URLError::BadURL) : kImageLoadFailedBeforeErrorCode, url,
        url.empty() ? "no address to load" : "the address failed before", 0};
    running_[key] = op;
    dispatch::main().async(
        [this, op, error] { finish(op, nullptr, &error, ImageCacheType::None); });
    return;
  }
  if (ImagePtr image = cache_.imageFromMemoryCache(url)) {
    finish(op, image, nullptr, ImageCacheType::Memory);
    return;
  }
  running_[key] = op;
  // An address on its way is not on disk yet: the load waits for that download at once, so a
  // row that asks again while its list reloads keeps it going.
  if (downloads_.count(url) != 0) {
    download(op);
    return;
  }
  // So is one whose bytes are being read and decoded: one decode serves every load of it.
  if (auto look = diskLooks_.find(url); look != diskLooks_.end()) {
    look->second->waiting.push_back(op);
    return;
  }
  lookOnDisk(op);
}

int ImageLoader::screenPixelWidth() {
  return static_cast<int>(std::ceil(Screen::main().bounds().width() * Screen::main().scale()));
}

namespace {

ImageDecodeQueue::Size decodeSizeOf(const std::optional<std::string>& data) {
  return data ? ImageDecodeQueue::sizeOf(*data) : ImageDecodeQueue::Size::Small;
}

// Runs `decode` of bytes read on a small decode's turn (reading a file is quick): at once for a
// small picture; a large one waits for a turn of the large decodes, handed over through the main
// thread, so that a decode the quit drops is dropped there with what it holds.
void decodeInTurn(ImageDecodeQueue::Size size, std::function<void()> decode) {
  if (size == ImageDecodeQueue::Size::Small) {
    decode();
    return;
  }
  dispatch::main().async([decode = std::move(decode)]() mutable {
    ImageDecodeQueue::shared().async(std::move(decode), ImageDecodeQueue::Size::Large);
  });
}

}  // namespace

void ImageLoader::lookOnDisk(const std::shared_ptr<Operation>& op) {
  auto look = std::make_shared<DiskLook>();
  look->url = op->url;
  look->waiting.push_back(op);
  diskLooks_[op->url] = look;
  // The look holds its loads weakly: their last references (and the caller's callbacks with
  // what they hold) are never dropped on a background thread.
  ImageDecodeQueue::shared().async(
      [this, look, fitWidth = op->fitWidth]() mutable {
        std::optional<std::string> data = cache_.diskImageData(look->url);
        const auto size = decodeSizeOf(data);
        decodeInTurn(size,
                     [this, look = std::move(look), fitWidth, data = std::move(data)]() mutable {
                       ImagePtr image = data ? animatedGIFWithData(*data, fitWidth) : nullptr;
                       dispatch::main().async([this, look = std::move(look), image] {
                         auto listed = diskLooks_.find(look->url);
                         if (listed != diskLooks_.end() && listed->second == look)
                           diskLooks_.erase(listed);
                         const std::vector<std::shared_ptr<Operation>> ops = look->takeWaiting();
                         if (image && !ops.empty()) cache_.storeImageInMemory(image, look->url);
                         for (const auto& op : ops) {
                           if (op->cancelled()) continue;
                           if (image) {
                             finish(op, image, nullptr, ImageCacheType::Disk);
                           } else {
                             download(op);
                           }
                         }
                       });
                     });
      },
      ImageDecodeQueue::Size::Small);
}

namespace {

// `fitWidth`: the pixels wide an animation's frames are kept at (a still picture stays whole).
ImagePtr decodeAs(ImageDecoding decoding, const std::optional<std::string>& data, int fitWidth) {
  if (!data) return nullptr;
  switch (decoding) {
    case ImageDecoding::None:
      return nullptr;
    case ImageDecoding::Still:
      return imageWithData(*data);
    case ImageDecoding::Animated:
      if (sniffImageFormat(*data) == ImageFormat::GIF) return animatedGIFWithData(*data, fitWidth);
      return animatedGIFWithData(*data);
  }
  return nullptr;
}

}  // namespace

void ImageLoader::queryDiskCache(const std::string& url, ImageDecoding decoding, Found found) {
  // The caller's callback goes back to the main thread with the result, and is released there.
  ImageDecodeQueue::shared().async(
      [this, url, decoding, fitWidth = screenPixelWidth(), found = std::move(found)]() mutable {
        std::optional<std::string> data = cache_.diskImageData(url);
        const auto size =
            decoding == ImageDecoding::None ? ImageDecodeQueue::Size::Small : decodeSizeOf(data);
        decodeInTurn(
            size, [decoding, fitWidth, found = std::move(found), data = std::move(data)]() mutable {
              ImagePtr image = decodeAs(decoding, data, fitWidth);
              dispatch::main().async([found = std::move(found), image, data = std::move(data)] {
                found(image, data);
              });
            });
      },
      ImageDecodeQueue::Size::Small);
}

void ImageLoader::decodeImageData(std::string bytes, ImageDecoding decoding, Found found) {
  const auto size = decodeSizeOf(bytes);
  ImageDecodeQueue::shared().async(
      [bytes = std::move(bytes), decoding, fitWidth = screenPixelWidth(),
       found = std::move(found)]() mutable {
        std::optional<std::string> data = std::move(bytes);
        ImagePtr image = decodeAs(decoding, data, fitWidth);
        dispatch::main().async(
            [found = std::move(found), image, data = std::move(data)] { found(image, data); });
      },
      size);
}

void ImageLoader::download(const std::shared_ptr<Operation>& op) {
  std::shared_ptr<Download>& running = downloads_[op->url];
  const bool underWay = running != nullptr;
  if (!underWay) {
    running = std::make_shared<Download>();
    running->url = op->url;
  }
  // A load of an address already on its way waits for that download instead of asking again.
  std::shared_ptr<Download> shared = running;
  shared->waiting.push_back(op);
  shared->progress->add(op->relay);
  op->download = shared;
  if (underWay) return;
  shared->task = downloader_.downloadImage(
      op->url,
      [relays = shared->progress](std::int64_t received, std::int64_t expected) {
        relays->report(received, expected);
      },
      // The task lets go of this completion once it ran or was cancelled.
      [this, shared](const ImagePtr& image, const std::string& data, const HttpError* error) {
        if (error) {
          endDownload(shared);
          if (!isTransient(error->code)) {
            std::lock_guard lock(failedMutex_);
            failed_.insert(shared->url);
          }
          for (const auto& op : shared->takeWaiting()) {
            finish(op, nullptr, error, ImageCacheType::None);
          }
          return;
        }
        {
          std::lock_guard lock(failedMutex_);
          failed_.erase(shared->url);
        }
        cache_.storeImageInMemory(image, shared->url);
        // The bytes reach the disk before the completions run, so a caller that looks them up
        // in its completion finds them. Until then the download stays listed: a load of the
        // address that comes meanwhile (a row back in view, with the memory cache off) would
        // find nothing on disk yet and ask the network again, so it waits for this one.
        dispatch::global().async([this, shared, image, data]() mutable {
          cache_.storeImageDataToDisk(data, shared->url);
          dispatch::main().async([this, shared = std::move(shared), image] {
            endDownload(shared);
            for (const auto& op : shared->takeWaiting()) {
              if (!op->cancelled()) finish(op, image, nullptr, ImageCacheType::None);
            }
          });
        });
      },
      op->fitWidth);
}

void ImageLoader::endDownload(const std::shared_ptr<Download>& download) {
  auto it = downloads_.find(download->url);
  if (it != downloads_.end() && it->second == download) downloads_.erase(it);
}

void ImageLoader::leaveDownload(const std::shared_ptr<Download>& download) {
  if (download->anyWaiting()) return;
  // Nobody waits any more. A list that reloads cancels its rows' pictures and asks for them
  // again in the same turn of the loop: the download stops only if nobody came back by the
  // next turn. One whose bytes have all come is decoding: it goes on, stores what it decoded,
  // and a load that comes later waits for it rather than asking and decoding again.
  dispatch::main().async([this, weak = std::weak_ptr<Download>(download)] {
    auto left = weak.lock();
    if (!left || left->anyWaiting()) return;
    if (left->task && left->task->hasArrived()) return;
    endDownload(left);
    left->waiting.clear();
    if (left->task) left->task->cancel();
  });
}

void ImageLoader::finish(const std::shared_ptr<Operation>& op, const ImagePtr& image,
                         const HttpError* error, ImageCacheType cacheType) {
  if (op->cancelled()) return;
  forget(op);
  // The callbacks are released here, on the main thread, whatever thread drops the operation.
  SetImage setImage = std::move(op->setImage);
  Completion completion = std::move(op->completion);
  op->setImage = nullptr;
  op->completion = nullptr;
  std::shared_ptr<void> target = op->target.lock();
  if (!target) return;
  if (image && setImage) setImage(image);
  if (completion) completion(image, error, cacheType, op->url);
}

void ImageLoader::forget(const std::shared_ptr<Operation>& op) {
  auto it = running_.find(op->key);
  if (it != running_.end() && it->second == op) running_.erase(it);
}

void ImageLoader::cancelLoad(const void* target, const std::string& slot) {
  auto it = running_.find({target, slot});
  if (it == running_.end()) return;
  std::shared_ptr<Operation> op = std::move(it->second);
  running_.erase(it);
  op->relay->cancelled = true;
  op->setImage = nullptr;
  op->completion = nullptr;
  if (auto download = op->download.lock()) leaveDownload(download);
}

bool ImageLoader::isLoading(const void* target, const std::string& slot) const {
  auto it = running_.find({target, slot});
  return it != running_.end() && !it->second->target.expired();
}

bool ImageLoader::hasFailedBefore(const std::string& url) const {
  std::lock_guard lock(failedMutex_);
  return failed_.count(url) > 0;
}

void ImageLoader::clearFailedURLs() {
  std::lock_guard lock(failedMutex_);
  failed_.clear();
}

}  // namespace kit
