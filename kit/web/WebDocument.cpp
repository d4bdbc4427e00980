/*
 * Builds a litehtml document from a page's HTML, lays it out and paints it. It also gathers from
 * the laid-out tree what the web view needs outside the engine: tap targets with their actions,
 * visible text runs and video boxes. The constructor prepares the source with PageSource and
 * creates the document in one shared context; if the engine throws, it retries without style
 * sheets. Each layout re-renders and then calls collect, which rebuilds clickables_, texts_ and
 * videos_. Collector walks visible elements depth-first, while TextRuns joins text pieces that
 * touch on one line.
 */
#include "kit/web/WebDocument.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>

#include <strings.h>

#include <litehtml/el_image.h>
#include <litehtml/el_text.h>

#include "kit/foundation/FreedMemory.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Strings.h"
#include "kit/web/MasterStylesheet.h"
#include "kit/web/PageSource.h"
#include "kit/web/VideoElement.h"

namespace kit {

namespace {

// One context for every page: the master stylesheet is parsed once.
litehtml::context& sharedContext() {
  // Created on first use and never deleted, so it outlives every document that points at it.
  static litehtml::context* context = [] {
    auto* c = new litehtml::context;
    c->load_master_stylesheet(masterStylesheet());
    return c;
  }();
  return *context;
}

std::string attribute(const litehtml::element::ptr& el, const char* name) {
  const char* value = el->get_attr(name);
  return value ? std::string(value) : std::string();
}

bool hasAttribute(const litehtml::element::ptr& el, const char* name) {
  return el->get_attr(name) != nullptr;
}

std::string lowered(std::string text) {
  // The cast to unsigned char keeps bytes above 127 valid arguments for std::tolower.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Runs of blanks become one space, and leading and trailing blanks go: "  a \n b " gives "a b".
std::string collapseWhitespace(std::string_view text) {
  std::string out;
  bool space = false;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f') {
      space = !out.empty();
    } else {
      if (space) out += ' ';
      space = false;
      out += c;
    }
  }
  return out;
}

Rect rectOf(const litehtml::position& p) { return Rect(p.x, p.y, p.width, p.height); }

Rect unite(const Rect& a, const Rect& b) {
  // A rect with no width and no height counts as nothing, so a first union takes b whole instead
  // of stretching from the origin.
  if (a.width() <= 0 && a.height() <= 0) return b;
  const double x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
  const double x1 = std::max(a.maxX(), b.maxX()), y1 = std::max(a.maxY(), b.maxY());
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

litehtml::element::ptr ancestorForm(const litehtml::element::ptr& el) {
  for (auto p = el->parent(); p; p = p->parent()) {
    const char* tag = p->get_tagName();
    if (tag != nullptr && std::strcmp(tag, "form") == 0) return p;
  }
  return nullptr;
}

// The form's address with its named fields as a query, as a GET submission sends it.
std::string formSubmission(const litehtml::element::ptr& form) {
  // Only input elements are read: unnamed ones and buttons are skipped, and so are unchecked
  // checkboxes and radios. The fragment is dropped before the query is appended. Example: action
  // "/s?x=1#top" with field q=cats gives "/s?x=1&q=cats".
  std::string href = attribute(form, "action");
  std::string query;
  for (const auto& input : form->select_all(std::string("input"))) {
    const std::string name = attribute(input, "name");
    const std::string type = lowered(attribute(input, "type"));
    if (name.empty() || type == "submit" || type == "button" || type == "image" ||
        type == "reset") {
      continue;
    }
    if ((type == "checkbox" || type == "radio") && !hasAttribute(input, "checked")) continue;
    query += (query.empty() ? "" : "&") + percentEncode(name) + "=" +
             percentEncode(attribute(input, "value"));
  }
  if (!query.empty()) {
    const size_t hash = href.find('#');
    if (hash != std::string::npos) href.erase(hash);
    href += (href.find('?') == std::string::npos ? "?" : "&") + query;
  }
  return href;
}

bool tagIs(const char* tag, const char* name) {
  return tag != nullptr && strcasecmp(tag, name) == 0;
}

std::optional<WebDocument::Action> actionOf(const litehtml::element::ptr& el) {
  const char* rawTag = el->get_tagName();
  const bool link = tagIs(rawTag, "a"), button = tagIs(rawTag, "button"),
             input = tagIs(rawTag, "input");
  const bool onclick = hasAttribute(el, "onclick");
  // Most elements are none of these: they are passed over without a string made.
  if (!link && !button && !input && !onclick) return std::nullopt;
  WebDocument::Action action;
  bool clickable = false;
  if (onclick) {
    // An onclick body may `return false`: it runs as a function whose result decides whether a
    // link still goes on.
    action.script = "(function(){" + attribute(el, "onclick") + "\n}).call(this)";
    clickable = true;
  }
  if (link && hasAttribute(el, "href")) {
    std::string href = trim(attribute(el, "href"));
    // "javascript:" is 11 characters, matched without regard to case. The code is percent-decoded
    // when that succeeds and kept as written otherwise, then appended after any onclick script.
    if (lowered(href.substr(0, 11)) == "javascript:") {
      std::string code = href.substr(11);
      if (auto decoded = percentDecode(code)) code = *decoded;
      action.script += (action.script.empty() ? "" : ";\n") + code;
    } else {
      action.href = href;
    }
    clickable = true;
  }
  const std::string type = lowered(attribute(el, "type"));
  // A button submits unless its type is button or reset; an input submits only as submit or image.
  // A submit with no enclosing form gets no href.
  const bool submitButton = (button && type != "button" && type != "reset") ||
                            (input && (type == "submit" || type == "image"));
  if (submitButton) {
    if (auto form = ancestorForm(el)) {
      action.href = formSubmission(form);
      action.submitsForm = true;
      clickable = true;
    }
  }
  if (button) clickable = true;  // a button takes its tap even when it does nothing
  if (!clickable) return std::nullopt;
  return action;
}

// The visible text runs, built as the pieces come in document order: a piece side by side with
// the one before on one line joins its run. A run is closed (its blanks collapsed, dropped when
// nothing is left) as the next one opens, so a long page never holds every word a second time.
class TextRuns {
 public:
  explicit TextRuns(std::vector<WebDocument::TextRun>& runs) : runs_(runs) {}

  // Same line means tops and heights within 1 px; adjoining means the piece starts within 1 px of
  // the run's right edge. Example: a run spanning x 0 to 40 at y 10, height 16, takes a piece at x
  // 40.5, y 10, height 16.
  void add(const std::string& text, const Rect& frame) {
    if (open_) {
      WebDocument::TextRun& last = runs_.back();
      const bool sameLine = std::fabs(last.frame.minY() - frame.minY()) <= 1 &&
                            std::fabs(last.frame.height() - frame.height()) <= 1;
      const bool adjoining = std::fabs(frame.minX() - last.frame.maxX()) <= 1;
      if (sameLine && adjoining) {
        last.text += text;
        last.frame = unite(last.frame, frame);
        return;
      }
      close();
    }
    runs_.push_back({text, frame});
    open_ = true;
  }

  // A run left holding only blanks is removed once collapsed.
  void close() {
    if (!open_) return;
    open_ = false;
    WebDocument::TextRun& last = runs_.back();
    last.text = collapseWhitespace(last.text);
    if (last.text.empty()) runs_.pop_back();
  }

 private:
  std::vector<WebDocument::TextRun>& runs_;
  bool open_ = false;
};

// open holds the indices of clickables whose elements enclose the current node. Every text or
// replaced box inside grows each open clickable's frame, and text is added to each clickableTexts
// entry, kept parallel to clickables by index.
struct Collector {
  std::vector<WebDocument::Clickable>& clickables;
  std::vector<WebDocument::VideoBox>& videos;
  TextRuns& texts;
  std::vector<std::string> clickableTexts;
  std::vector<size_t> open;
  std::string content;

  void visit(const litehtml::element::ptr& el) {
    // An invisible element is skipped together with its whole subtree.
    if (!el->is_visible()) return;
    const Rect frame = rectOf(el->get_placement());
    const bool sized = frame.width() > 0 && frame.height() > 0;
    if (auto* text = dynamic_cast<litehtml::el_text*>(el.get())) {
      content.clear();
      text->get_text(content);
      if (sized) texts.add(content, frame);
      for (size_t i : open) {
        clickableTexts[i] += content;
        if (sized) clickables[i].frame = unite(clickables[i].frame, frame);
      }
      return;
    }
    if (auto* video = dynamic_cast<VideoElement*>(el.get()); video != nullptr && sized) {
      videos.push_back({video->index(), frame});
    }
    const bool replaced = el->is_replaced();
    if (sized && replaced) {
      for (size_t i : open) clickables[i].frame = unite(clickables[i].frame, frame);
    }
    bool opened = false;
    if (auto action = actionOf(el)) {
      clickables.push_back(
          {std::move(*action),
           {},
           sized && el->get_display() != litehtml::display_inline ? frame : Rect()});
      clickableTexts.emplace_back();
      open.push_back(clickables.size() - 1);
      opened = true;
    }
    const size_t count = el->get_children_count();
    for (size_t i = 0; i < count; ++i) visit(el->get_child(static_cast<int>(i)));
    // Popped after the children, so only this element's descendants extend it; a clickable nested
    // inside another extends both.
    if (opened) open.pop_back();
  }
};

}  // namespace

WebDocument::WebDocument(std::string_view html, const std::string& url, PageImageSource* images,
                         PageVideoSource* videos)
    : container_(url, images, videos) {
  PageSource source = PageSource::prepare(html);
  scripts_ = std::move(source.scripts);
  flattened_ = source.flattened;
  if (!source.limitsReached.empty()) {
    std::string what;
    for (const std::string& limit : source.limitsReached) {
      what += (what.empty() ? "" : ", ") + limit;
    }
    log::warning("Web page: past the budget of " + what + "; shown as far as it goes");
  }
  try {
    document_ =
        litehtml::document::createFromUTF8(source.html.c_str(), &container_, &sharedContext());
  } catch (const std::exception& e) {
    // The engine throws on some malformed style sheets (an empty media feature: "@media ()").
    log::warning(std::string("Web page: its style sheets could not be read (") + e.what() +
                 "); shown without them");
    document_.reset();
    // The failed document is released and the container restarted before the second attempt.
    container_.restartPage();
    const std::string plain = PageSource::withoutStyleSheets(source.html);
    try {
      document_ = litehtml::document::createFromUTF8(plain.c_str(), &container_, &sharedContext());
    } catch (const std::exception& again) {
      log::warning(std::string("Web page: could not be laid out (") + again.what() + ")");
      // With both attempts failed, document_ stays null: width and height are 0, and draw and
      // collect do nothing.
      document_.reset();
    }
  }
  // The dropped count is logged whether or not a document was built.
  if (const size_t dropped = container_.style().sheets().dropped(); dropped > 0) {
    log::warning("Web page: past the bounds of its style sheets; " + std::to_string(dropped) +
                 " rules and blocks dropped");
  }
}

// A page leaves many small blocks behind (litehtml makes an element of every word and space, a
// long page hundreds of thousands); malloc keeps them as free memory of the process unless asked.
WebDocument::MemoryGiver::~MemoryGiver() { giveBackFreedMemory(); }

WebDocument::~WebDocument() {
  // The document's fonts go back to the container before it goes.
  document_.reset();
}

void WebDocument::layout(int width, int viewportHeight) {
  layoutWidth_ = std::max(1, width);
  container_.setViewport(layoutWidth_, viewportHeight);
  if (!document_) return;
  // Media queries are re-read for the new viewport before rendering. collect comes after render
  // because it reads the placements render produces.
  document_->media_changed();
  document_->render(layoutWidth_);
  collect();
}

int WebDocument::width() const { return document_ ? document_->width() : 0; }

int WebDocument::height() const { return document_ ? document_->height() : 0; }

void WebDocument::draw(cairo_t* cr, const Rect& clip) {
  if (!document_) return;
  // The clip is widened to whole pixels plus one: minX 10.5 with width 20.2 becomes x 10, width
  // 22.
  litehtml::position area(static_cast<int>(std::floor(clip.minX())),
                          static_cast<int>(std::floor(clip.minY())),
                          static_cast<int>(std::ceil(clip.width())) + 1,
                          static_cast<int>(std::ceil(clip.height())) + 1);
  container_.beginDrawing(cr);
  document_->draw(reinterpret_cast<litehtml::uint_ptr>(cr), 0, 0, &area);
  container_.endDrawing();
}

// The last match wins, so the innermost clickable takes the tap.
const WebDocument::Clickable* WebDocument::clickableAt(Point point) const {
  // Inner elements come later in document order.
  for (auto it = clickables_.rbegin(); it != clickables_.rend(); ++it) {
    if (it->frame.contains(point)) return &*it;
  }
  return nullptr;
}

void WebDocument::collect() {
  clickables_.clear();
  texts_.clear();
  videos_.clear();
  if (!document_ || !document_->root()) return;
  TextRuns runs(texts_);
  Collector collector{clickables_, videos_, runs, {}, {}, {}};
  collector.visit(document_->root());
  // The last run is still open after the walk and is collapsed here.
  runs.close();
  for (size_t i = 0; i < clickables_.size(); ++i) {
    // Each clickable's text is collapsed once, after every piece under it has been added.
    clickables_[i].text = collapseWhitespace(collector.clickableTexts[i]);
  }
}

}  // namespace kit
