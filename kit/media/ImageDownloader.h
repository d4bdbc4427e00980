#pragma once
// Downloads a picture by its address: progress (bytes received and expected), then the decoded
// image (every frame of a GIF) with the raw bytes, or an error. Nothing is cached: the image
// loader stores what it wants. Completions run on the main loop; progress may run on the network
// thread. After cancel() neither runs again.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "kit/net/HttpError.h"
#include "kit/net/HttpTask.h"
#include "kit/ui/Image.h"

namespace kit {

class ImageDownloadTask {
 public:
  // Stops the download; call on the main thread.
  void cancel();
  bool isCancelled() const { return cancelled_; }
  // Whether every byte has come (the picture may still be decoding).
  bool hasArrived() const { return arrived_; }

 private:
  friend class ImageDownloader;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> arrived_{false};
  std::shared_ptr<HttpTask> http_;
  // Touched on the main thread only, and emptied there once used or cancelled, so that what the
  // caller's callback holds is released on the main thread wherever the task itself ends.
  std::function<void(const ImagePtr&, const std::string&, const HttpError*)> completion_;
  void deliver(const ImagePtr& image, const std::string& data, const HttpError* error);
};

class ImageDownloader {
 public:
  // Bytes received so far and the expected total (-1 while unknown).
  using Progress = std::function<void(std::int64_t received, std::int64_t expected)>;
  // `error` is nullptr on success. Bytes that are not a picture fail with
  // URLError::CannotDecodeContentData.
  using Completion =
      std::function<void(const ImagePtr& image, const std::string& data, const HttpError* error)>;

  static constexpr double kDefaultTimeout = 15;

  static ImageDownloader& shared();
  ImageDownloader() = default;

  void setDownloadTimeout(double seconds) { timeout_ = seconds; }
  double downloadTimeout() const { return timeout_; }

  // With `fitWidth`, the picture is decoded at most that many pixels wide, its size in points
  // its own (kit/media/ImageFit.h).
  std::shared_ptr<ImageDownloadTask> downloadImage(const std::string& url, Progress progress,
                                                   Completion completion, int fitWidth = 0);

 private:
  double timeout_ = kDefaultTimeout;
};

}  // namespace kit
