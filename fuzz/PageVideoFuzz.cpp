// <video> elements of a web page from the network: parsed, sized, a source chosen and painted
// as the web view does it (nothing is played). A page that is no file never gets a file: or any
// other non-web address to play.
//
// libFuzzer flags: -detect_leaks=0
// The page engine keeps what a page first asks of its fonts for the process (extents, widths,
// shaped words), and the font libraries under it keep theirs, so many runs end with more
// allocated than freed; libFuzzer would then run the input again and scan the whole heap (a
// third of the target's time). Leaks are still found: the leak check at exit reports whatever
// the runs left unreachable.

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "kit/net/URLComponents.h"
#include "kit/web/PageVideo.h"
#include "kit/web/WebDocument.h"

namespace {

class Videos : public kit::PageImageSource, public kit::PageVideoSource {
 public:
  kit::ImagePtr pageImage(const std::string&) override { return nullptr; }
  void requestPageImage(const std::string&) override {}
  int addPageVideo(kit::PageVideoSpec spec) override {
    videos.push_back(std::make_unique<kit::PageVideo>(std::move(spec), false));
    return static_cast<int>(videos.size()) - 1;
  }
  kit::Size pageVideoSize(int) override { return kit::PageVideo::naturalSize(nullptr); }
  void drawPageVideo(int index, cairo_t* cr, const kit::Rect& box) override {
    if (index < 0 || index >= static_cast<int>(videos.size())) std::abort();
    videos[index]->draw(cr, box, nullptr);
  }
  std::vector<std::unique_ptr<kit::PageVideo>> videos;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Videos videos;
  const std::string html(reinterpret_cast<const char*>(data), size);
  kit::WebDocument document(html, "http://example.test/dir/page.html", &videos, &videos);
  document.layout(375, 667);
  // One canvas for every run, as in a web view that stays up.
  static cairo_surface_t* const surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 375, 300);
  cairo_t* cr = cairo_create(surface);
  document.draw(cr, {0, 0, 375, 300});
  cairo_destroy(cr);
  for (const auto& video : videos.videos) {
    const std::string scheme = kit::URLComponents::schemeOf(video->source());
    if (!video->source().empty() && scheme != "http" && scheme != "https") std::abort();
  }
  for (const auto& box : document.videos()) {
    if (box.index < 0 || box.index >= static_cast<int>(videos.videos.size())) std::abort();
  }
  return 0;
}
