// A web page from the network, laid out, painted, hit and listed as the web view does it.
//
// libFuzzer flags: -detect_leaks=0 -max_len=4096 -dict=fuzz/WebPageFuzz.dict
// The page engine and the font and text libraries under it keep what a page first asks of them
// (fonts, widths, shaped words, glyphs), so many runs end with more allocated than freed;
// libFuzzer would then run the input again and scan the whole heap (a third of the target's
// time). Leaks are still found: the leak check at exit reports whatever the runs left
// unreachable.
//
// The page budgets are made small for the run (kSmallLimits), so that pages of a few hundred
// bytes reach each of them and every run stays short: the seeds are such pages, one a budget
// (elements, words and blanks, table work, grid cells, tables made with CSS and their spans,
// selector matching, lengths from style sheets, nesting depth, and the style-sheet text's bounds:
// a selector's bytes and steps, `:not(` and block nesting, the page's sheet bytes, a comment with
// no end). The pages that spend the full budgets are tests and benchmarks. The input is capped at
// 4 KB; the dictionary holds markup, CSS and selector pieces (combinators, :nth-child, attribute
// selectors, `:not(`, at-rules, braces and comments).

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "kit/web/PageLimits.h"
#include "kit/web/PagePictures.h"
#include "kit/web/WebDocument.h"

namespace {

class NoPictures : public kit::PageImageSource {
 public:
  kit::ImagePtr pageImage(const std::string&) override { return nullptr; }
  void requestPageImage(const std::string&) override {}
};

// Budgets a page of a few hundred bytes can reach.
const kit::PageLimits kSmallLimits{.elements = 600,
                                   .textPieces = 800,
                                   .tableWork = 3000,
                                   .gridCells = 4000,
                                   .styleWork = 8000,
                                   .pictureBytes = kit::PagePictures::kBudgetBytes,
                                   .selectorBytes = 64,
                                   .selectorSteps = 16,
                                   .notNesting = 2,
                                   .blockNesting = 3,
                                   .sheetBytes = 1024};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool limited = [] {
    kit::PageLimits::current() = kSmallLimits;
    return true;
  }();
  (void)limited;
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
