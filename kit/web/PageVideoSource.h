#pragma once
// What a page's <video> elements ask of the web view that shows the page: the element as parsed
// is handed over once, and the view answers for its size and draws it. Header only: the web
// view is the one source.

#include <cairo.h>

#include <string>
#include <utility>
#include <vector>

#include "kit/ui/Geometry.h"

namespace kit {

// One <video> as the page wrote it, addresses made absolute.
struct PageVideoSpec {
  std::string src;
  // The <source> children in order: address and type ("" when the page gave none).
  std::vector<std::pair<std::string, std::string>> sources;
  std::string poster;
  bool autoplay = false;
  bool muted = false;
  bool loop = false;
  bool controls = false;
};

class PageVideoSource {
 public:
  virtual ~PageVideoSource() = default;
  // A <video> of the page being built; returns its number on the page.
  virtual int addPageVideo(PageVideoSpec spec) = 0;
  // The size of the video's box when the page sets none: its poster's, else 300 x 150.
  virtual Size pageVideoSize(int index) = 0;
  // Paints the video into `box` (page coordinates).
  virtual void drawPageVideo(int index, cairo_t* cr, const Rect& box) = 0;
};

}  // namespace kit
