#pragma once
// One page laid out: the litehtml document over our container, its inline scripts, and what a
// finger or a tour can find on it after layout: the clickable elements (links, elements with an
// onclick, submit buttons) and the visible text runs, each with its frame in page coordinates
// (CSS pixels from the page's top left).

#include <cairo.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/ui/Geometry.h"
#include "kit/web/WebPageContainer.h"

namespace kit {

class WebDocument {
 public:
  // What a tap on a clickable element does: run `script` (an onclick) and, unless it returned
  // false, go to `href` (a link, or a form's address for a submit button).
  struct Action {
    std::string script;
    std::string href;
    bool submitsForm = false;
  };
  struct Clickable {
    Action action;
    std::string text;
    Rect frame;
  };
  struct TextRun {
    std::string text;
    Rect frame;
  };
  // A <video>'s box: its number on the page and its frame.
  struct VideoBox {
    int index = -1;
    Rect frame;
  };

  // Parses `html` for the page at `url` (the base of its relative addresses).
  WebDocument(std::string_view html, const std::string& url, PageImageSource* images,
              PageVideoSource* videos = nullptr);
  ~WebDocument();
  WebDocument(const WebDocument&) = delete;
  WebDocument& operator=(const WebDocument&) = delete;

  const std::string& title() const { return container_.title(); }
  void setTitle(std::string title) { container_.setTitle(std::move(title)); }
  const std::vector<std::string>& scripts() const { return scripts_; }
  // `reference` made absolute against the page's base; "" when it cannot be.
  std::string resolve(const std::string& reference) const { return container_.resolve(reference); }
  bool wasFlattened() const { return flattened_; }
  // What the page's styles asked of the layout and were held to.
  const PageStyle& style() const { return container_.style(); }

  // Lays the page out `width` pixels wide in a viewport `viewportHeight` high and collects the
  // clickable elements and text runs again.
  void layout(int width, int viewportHeight);
  int layoutWidth() const { return layoutWidth_; }
  // The laid-out size (the content may be wider than the layout width).
  int width() const;
  int height() const;

  // Paints the part of the page inside `clip` (page coordinates) into `cr`, whose user space is
  // the page's.
  void draw(cairo_t* cr, const Rect& clip);

  // The innermost clickable element at `point`; null when there is none.
  const Clickable* clickableAt(Point point) const;
  const std::vector<Clickable>& clickables() const { return clickables_; }
  const std::vector<TextRun>& texts() const { return texts_; }
  const std::vector<VideoBox>& videos() const { return videos_; }

 private:
  void collect();

  // Gives the memory the page freed back to the system once every other member has gone:
  // declared first, it goes last.
  struct MemoryGiver {
    MemoryGiver() = default;
    MemoryGiver(const MemoryGiver&) = delete;
    MemoryGiver& operator=(const MemoryGiver&) = delete;
    ~MemoryGiver();
  };
  MemoryGiver giveBack_;
  WebPageContainer container_;
  std::shared_ptr<litehtml::document> document_;
  std::vector<std::string> scripts_;
  std::vector<Clickable> clickables_;
  std::vector<TextRun> texts_;
  std::vector<VideoBox> videos_;
  int layoutWidth_ = 0;
  bool flattened_ = false;
};

}  // namespace kit
