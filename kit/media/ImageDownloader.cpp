/*
 * downloadImage makes a task that holds the completion and starts a GET. Once the body has
 * arrived, it hands the body to the decode queue, on the side chosen by its header. The decoded
 * image, or a not-a-picture error, goes back to the main thread, where deliver calls the
 * completion at most once. Each callback holds the task by shared_ptr, so the task lives while the
 * request or the decode still refers to it.
 */
#include "kit/media/ImageDownloader.h"

#include "kit/foundation/Dispatch.h"
#include "kit/foundation/SharedState.h"
#include "kit/media/ImageData.h"
#include "kit/media/ImageDecodeQueue.h"
#include "kit/net/HttpClient.h"

namespace kit {

void ImageDownloadTask::cancel() {
  // The flag is set first, so progress and callbacks on other threads see the cancel before the
  // completion is dropped.
  cancelled_ = true;
  completion_ = nullptr;
  if (http_) http_->cancel();
}

void ImageDownloadTask::deliver(const ImagePtr& image, const std::string& data,
                                const HttpError* error) {
  if (cancelled_ || !completion_) return;
  // Moved out and emptied before the call, so a second deliver, even one from inside the
  // completion, does nothing.
  auto completion = std::move(completion_);
  completion_ = nullptr;
  completion(image, data, error);
}

ImageDownloader& ImageDownloader::shared() {
  static ImageDownloader downloader;
  [[maybe_unused]] static const bool registered = SharedState::registerReset(
      "ImageDownloader", [] { downloader.setDownloadTimeout(kDefaultTimeout); });
  return downloader;
}

std::shared_ptr<ImageDownloadTask> ImageDownloader::downloadImage(const std::string& url,
                                                                  Progress progress,
                                                                  Completion completion,
                                                                  int fitWidth) {
  auto task = std::make_shared<ImageDownloadTask>();
  task->completion_ = std::move(completion);
  if (url.empty()) {
    // Even an empty address fails later on the main loop, so the completion never runs before
    // downloadImage returns.
    dispatch::main().async([task, url] {
      const HttpError error{URLError::BadURL, url, "no address to download", 0};
      task->deliver(nullptr, {}, &error);
    });
    return task;
  }
  HttpClient client;
  client.setTimeoutInterval(timeout_);
  // The request is kept so that cancel can stop it.
  task->http_ = client.GET(
      url,
      [task, progress = std::move(progress)](std::int64_t received, std::int64_t expected) {
        if (progress && !task->isCancelled()) progress(received, expected);
      },
      [task, url, fitWidth](const HttpResponse& response, const HttpError* error) {
        if (task->isCancelled()) return;
        if (error) {
          task->deliver(nullptr, {}, error);
          return;
        }
        // Set before the decode is queued, so hasArrived is true while the picture decodes.
        task->arrived_ = true;
        // Decoding a large GIF takes a while: on the loader's threads, then back to the main one.
        ImageDecodeQueue::shared().async(
            [task, url, status = response.statusCode, data = response.body, fitWidth] {
              // A fitWidth of 0 decodes the picture whole.
              ImagePtr image = animatedGIFWithData(data, fitWidth);
              dispatch::main().async([task, url, status, image, data] {
                if (image) {
                  task->deliver(image, data, nullptr);
                  return;
                }
                // The HTTP status goes into the error, and the bytes are still delivered alongside
                // it.
                const HttpError notPicture{URLError::CannotDecodeContentData, url,
                                           "the downloaded data is not a picture", status};
                task->deliver(nullptr, data, &notPicture);
              });
            },
            ImageDecodeQueue::sizeOf(response.body));
      });
  return task;
}

}  // namespace kit
