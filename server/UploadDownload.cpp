#include "server/UploadDownload.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include <httplib.h>

namespace mirthly::server {

namespace {

std::atomic<size_t> held{0};
std::atomic<size_t> peak{0};

// The one buffer of a download, counted while it is held.
class Piece {
 public:
  explicit Piece(size_t size) : bytes_(std::make_unique<char[]>(size)), size_(size) {
    const size_t now = held += size;
    size_t before = peak;
    while (before < now && !peak.compare_exchange_weak(before, now)) {
    }
  }
  ~Piece() { held -= size_; }
  Piece(const Piece&) = delete;
  Piece& operator=(const Piece&) = delete;

  char* data() { return bytes_.get(); }
  size_t size() const { return size_; }

 private:
  std::unique_ptr<char[]> bytes_;
  size_t size_;
};

}  // namespace

void UploadDownload::answer(httplib::Response& res, const UploadStore& store,
                            const StoredUpload& upload) {
  const UploadStore::Place place = upload.place;
  // Made at the first piece asked for, gone once the answer ends (sent, refused or cut off).
  auto piece = std::make_shared<std::unique_ptr<Piece>>();
  res.set_content_provider(
      place.size, upload.contentType,
      [&store, place, piece](size_t offset, size_t length, httplib::DataSink& sink) {
        try {
          if (!*piece) *piece = std::make_unique<Piece>(std::min(kPieceBytes, place.size));
          const size_t want = std::min(length, (*piece)->size());
          const size_t got = store.read(place, offset, (*piece)->data(), want);
          return got > 0 && sink.write((*piece)->data(), got);
        } catch (const std::exception&) {
          return false;  // the answer ends here; the client sees it cut short
        }
      },
      [piece](bool) { piece->reset(); });
}

size_t UploadDownload::bytesHeld() { return held; }

size_t UploadDownload::peakBytesHeld() { return peak; }

void UploadDownload::resetPeak() { peak = held.load(); }

}  // namespace mirthly::server
