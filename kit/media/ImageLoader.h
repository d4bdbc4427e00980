#pragma once
// Loads pictures by address into views: the memory cache, then the disk cache, then a download
// whose bytes are stored in both. One load runs per view (and slot: a button's image and its
// background are separate); a new load on the same view cancels the old one, whose completion
// then never runs. The view is held weakly: a load for a view that is gone ends quietly.
//
// Loads of one address share one download: a load that asks while the address is on its way
// waits for that download, and a download that every load left stops at the next turn of the
// loop unless a load came back for it (a list that reloads asks for its rows' pictures again) or
// its bytes have all come (then it is decoding: it ends as if waited for, and a later load waits
// for it). Likewise they share one look-up and decode of the disk cache's bytes: a picture is
// decoded once however many loads ask for it at a time.
//
// Completions run on the main thread: at once, inside the call, for a memory hit; later for the
// rest. Progress reports come only from downloads and may run on the network thread. Every
// decode runs on the loader's own threads (ImageDecodeQueue), never on the main thread.
//
// No view shows a picture wider than the screen, so a picture is kept (and handed to the view)
// at most the screen's width in pixels, its size in points its own (kit/media/ImageFit.h): a
// JPEG, a PNG and every frame of a GIF decode at that size, anything else is scaled down once
// decoded. So do the frames of a GIF that queryDiskCache or decodeImageData decode Animated.
//
// A loader must outlive its loads (the shared one lives as long as the program).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "kit/media/ImageCache.h"
#include "kit/media/ImageDownloader.h"
#include "kit/net/HttpError.h"
#include "kit/ui/Image.h"

namespace kit {

enum ImageLoadOptions : unsigned {
  ImageLoadOptionsNone = 0,
  // Ask again for an address whose download failed before (without it such an address fails at
  // once with kImageLoadFailedBeforeErrorCode).
  ImageLoadRetryFailed = 1u << 0,
};

// What a look-up in the disk cache makes of the bytes it finds.
enum class ImageDecoding {
  None,      // the bytes only
  Still,     // a still image (a GIF's first frame)
  Animated,  // a GIF with every frame, any other picture still
};

// The error code of a load refused because its address failed before.
inline constexpr int kImageLoadFailedBeforeErrorCode = -1100;

class ImageLoader {
 public:
  using Progress = ImageDownloader::Progress;
  using Completion = std::function<void(const ImagePtr& image, const HttpError* error,
                                        ImageCacheType cacheType, const std::string& url)>;
  using SetImage = std::function<void(const ImagePtr& image)>;
  // `data`: the bytes found (nullopt on a miss); `image`: them decoded as asked (nullptr when
  // not asked, on a miss, or when they are no picture).
  using Found = std::function<void(const ImagePtr& image, const std::optional<std::string>& data)>;

  static ImageLoader& shared();

  // While one is alive (on the main thread), loads only show their placeholder: nothing is
  // looked up, downloaded or completed. Table-row measuring fills a throwaway cell through the
  // same code that fills visible rows, and that cell must not reach the network.
  class Suspension {
   public:
    Suspension();
    ~Suspension();
    Suspension(const Suspension&) = delete;
    Suspension& operator=(const Suspension&) = delete;
  };
  static bool isSuspended();
  ImageLoader(ImageCache& cache, ImageDownloader& downloader);
  ImageLoader(const ImageLoader&) = delete;
  ImageLoader& operator=(const ImageLoader&) = delete;

  ImageCache& cache() { return cache_; }
  ImageDownloader& downloader() { return downloader_; }

  // The screen's width in pixels: the widest any view shows a picture. Call on the main thread.
  static int screenPixelWidth();

  // Cancels the load running for (target, slot), shows `placeholder` (nullptr empties the view)
  // with `setImage` at once, then loads `url` and shows the image with `setImage` before calling
  // `completion`. A failed load leaves the placeholder. Call on the main thread.
  void loadImage(const std::shared_ptr<void>& target, const std::string& slot,
                 const std::string& url, const ImagePtr& placeholder, unsigned options,
                 SetImage setImage, Progress progress = {}, Completion completion = {});
  void cancelLoad(const void* target, const std::string& slot = {});
  bool isLoading(const void* target, const std::string& slot = {}) const;

  // Reads the disk cache's bytes for `url` and decodes them as asked, both on the loader's
  // threads; `found` runs later on the main thread. Nothing is stored in the memory cache.
  void queryDiskCache(const std::string& url, ImageDecoding decoding, Found found);
  // Decodes `bytes` as asked on the loader's threads; `found` runs later on the main thread.
  void decodeImageData(std::string bytes, ImageDecoding decoding, Found found);

  // Addresses whose last download failed for a reason other than the network (time-out, no
  // connection, cancel): those are not asked again unless ImageLoadRetryFailed is given.
  bool hasFailedBefore(const std::string& url) const;
  void clearFailedURLs();

 private:
  struct Operation;
  struct Waiting;
  struct Download;
  struct DiskLook;
  using Key = std::pair<const void*, std::string>;

  void lookOnDisk(const std::shared_ptr<Operation>& op);
  void download(const std::shared_ptr<Operation>& op);
  void finish(const std::shared_ptr<Operation>& op, const ImagePtr& image, const HttpError* error,
              ImageCacheType cacheType);
  void forget(const std::shared_ptr<Operation>& op);
  // Takes `download` off the list of those under way (once its bytes are stored, or it failed).
  void endDownload(const std::shared_ptr<Download>& download);
  // A load left `download`: it stops once no load waits for it.
  void leaveDownload(const std::shared_ptr<Download>& download);

  ImageCache& cache_;
  ImageDownloader& downloader_;
  std::map<Key, std::shared_ptr<Operation>> running_;
  // The downloads under way, by address.
  std::map<std::string, std::shared_ptr<Download>> downloads_;
  // The disk look-ups (and their decodes) under way, by address.
  std::map<std::string, std::shared_ptr<DiskLook>> diskLooks_;
  mutable std::mutex failedMutex_;
  std::set<std::string> failed_;
};

}  // namespace kit
