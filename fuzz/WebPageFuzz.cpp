// A web page from the network, laid out, painted, hit and listed as the web view does it.
//
// libFuzzer flags: -detect_leaks=0
// The page engine and the font and text libraries under it keep what a page first asks of them
// (fonts, widths, shaped words, glyphs), so many runs end with more allocated than freed;
// libFuzzer would then run the input again and scan the whole heap (a third of the target's
// time). Leaks are still found: the leak check at exit reports whatever the runs left
// unreachable.

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "kit/web/WebDocument.h"

namespace {

class NoPictures : public kit::PageImageSource {
 public:
  kit::ImagePtr pageImage(const std::string&) override { return nullptr; }
  void requestPageImage(const std::string&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NoPictures pictures;
  const std::string html(reinterpret_cast<const char*>(data), size);
  kit::WebDocument document(html, "http://example.test/dir/page.html", &pictures);
  document.layout(375, 667);
  // One canvas for every run: a new one each time cost more than most pages' drawing.
  static cairo_surface_t* const surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 375, 300);
  cairo_t* cr = cairo_create(surface);
  document.draw(cr, {0, 0, 375, 300});
  cairo_destroy(cr);
  for (const auto& clickable : document.clickables()) {
    (void)document.resolve(clickable.action.href);
    (void)document.clickableAt({clickable.frame.x() + 1, clickable.frame.y() + 1});
  }
  document.layout(120, 200);
  return 0;
}
