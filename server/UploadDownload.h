#pragma once
// Sends an uploaded picture from the upload store as the client takes it: one piece of at most
// kPieceBytes is read from the file, written out, and the next read into the same buffer, so a
// download holds one piece whatever its size and however slowly (or not at all) its client
// reads, and lets go of it once the answer ends. Downloads run one to a connection thread, so
// all of them together hold at most a piece a thread.
//
// The bytes pieces hold, over all downloads, are counted (`bytesHeld`, `peakBytesHeld`).

#include <cstddef>

#include "server/ImageHost.h"

namespace httplib {
struct Response;
}

namespace mirthly::server {

class UploadDownload {
 public:
  static constexpr size_t kPieceBytes = size_t{64} * 1024;

  // Answers `res` with the picture `upload` of `store`, which must outlive the answer.
  static void answer(httplib::Response& res, const UploadStore& store, const StoredUpload& upload);

  // The bytes downloads hold now, and the most they held at once since resetPeak().
  static size_t bytesHeld();
  static size_t peakBytesHeld();
  static void resetPeak();
};

}  // namespace mirthly::server
