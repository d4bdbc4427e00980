#pragma once
// The pictures of one page: fetched through the image loader (memory cache, disk cache, then the
// network), at most kMaxFetches at a time, in the order the page names them; a file: picture is
// read from disk, and only when the page may open files.
//
// Their decoded pixels share a budget of kBudgetBytes (PageLimits::pictureBytes). Past it, the
// pictures farthest from the part of the page on screen are dropped (a picture never drawn counts
// as farthest; one on screen is never dropped), their sizes kept so the layout stays; a dropped
// picture that is drawn again is asked for again, which the caches usually answer without the
// network, and repainted when it is back. A page of thousands of pictures thus holds about one
// budget of them, however long.
//
// A picture is kept at the pixels it is shown with: the image loader hands it over at most the
// screen's width, and one drawn in a box less than half its width is scaled down to the box
// (off the main thread), so the pictures on screen, which are never let go, hold about what the
// screen shows. One drawn larger again is asked for again.
//
// The owner hears of every picture that arrives, with whether its size is new (the layout may
// move); the page is complete once every picture it named has arrived or failed (hasPending()).

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "kit/ui/Geometry.h"
#include "kit/ui/Image.h"
#include "kit/web/WebPageContainer.h"

namespace kit {

class PagePictures : public PageImageSource, public std::enable_shared_from_this<PagePictures> {
 public:
  static constexpr std::size_t kBudgetBytes = std::size_t{64} << 20;
  static constexpr int kMaxFetches = 6;

  // `visibleRect`: the part of the page on screen, in page coordinates. `arrived(url, newSize)`:
  // a picture came (not called for one that came back while it is being drawn).
  using VisibleRect = std::function<Rect()>;
  using Arrived = std::function<void(const std::string& url, bool newSize)>;
  static std::shared_ptr<PagePictures> create(bool filesAllowed, VisibleRect visibleRect,
                                              Arrived arrived);
  PagePictures(bool filesAllowed, VisibleRect visibleRect, Arrived arrived);
  ~PagePictures() override;
  PagePictures(const PagePictures&) = delete;
  PagePictures& operator=(const PagePictures&) = delete;

  // PageImageSource
  ImagePtr pageImage(const std::string& url) override;
  std::optional<Size> pageImageSize(const std::string& url) override;
  ImagePtr pageImageToDraw(const std::string& url, const Rect& box) override;
  void requestPageImage(const std::string& url) override;

  // Pictures the page named that have neither arrived nor failed.
  bool hasPending() const { return !pending_.empty(); }
  // Bytes of decoded pixels the page holds now.
  std::size_t decodedBytes() const { return bytes_; }
  // Fetches under way now.
  int fetchesUnderWay() const { return fetching_; }

 private:
  struct Entry {
    ImagePtr image;
    std::optional<Size> size;
    std::shared_ptr<int> token;  // while its fetch runs
    bool queued = false;
    bool failed = false;
    std::optional<Rect> drawn;  // where it was drawn last
    bool fitting = false;       // being scaled down to its box
    int fittedWidth = 0;        // pixels wide it was scaled down to; 0 as it came
  };

  void enqueue(const std::string& url, bool first);
  void pump();
  void fetch(const std::string& url);
  void received(const std::string& url, const ImagePtr& image);
  void keep(const std::string& url, Entry& entry, const ImagePtr& image);
  void drop(const std::string& url, Entry& entry);
  // Scales the picture down to `pixelWidth` off the main thread, or has it asked for again when
  // it was scaled down below that; nothing when it is about that wide.
  void fitToBox(const std::string& url, Entry& entry, int pixelWidth);
  void fitted(const std::string& url, const ImagePtr& from, const ImagePtr& to, int pixelWidth);
  // Drops the pictures farthest from the screen until the page is within its budget.
  void fitBudget();

  bool filesAllowed_;
  VisibleRect visibleRect_;
  Arrived arrived_;
  std::unordered_map<std::string, Entry> entries_;
  std::unordered_set<std::string> held_;     // pictures with their pixels
  std::unordered_set<std::string> pending_;  // named by the page, not yet arrived or failed
  std::deque<std::string> queue_;
  int fetching_ = 0;
  std::size_t bytes_ = 0;
  const std::string* drawing_ = nullptr;  // the picture being drawn
};

}  // namespace kit
