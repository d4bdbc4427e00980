/*
 * Keeps per-paragraph WrappedParagraph layouts in text order, each with its first UTF-16 unit and
 * its top, so lookups by index or by y are binary searches. update() reuses the matching
 * paragraphs at either end of the old list, edits a single changed paragraph in place, and builds
 * the rest anew. It then recomputes every start and top.
 */
#include "kit/ui/ParagraphLayouts.h"

#include <algorithm>

#include "kit/foundation/Strings.h"

namespace kit {

void ParagraphLayouts::update(const std::string& text, const TextLayoutParams& params) {
  // A change of params or of measurer generation discards all old layouts, so nothing below is
  // reused.
  if (!isCurrent(params)) paragraphs_.clear();
  params_ = params;
  generation_ = TextMeasurer::generation();
  std::vector<std::string> pieces = split(text, "\n");
  // This guarantees at least one paragraph, which paragraphAt and indexAt rely on.
  if (pieces.empty()) pieces.emplace_back();
  // The unchanged paragraphs at either end keep their layouts.
  const size_t most = std::min(pieces.size(), paragraphs_.size());
  size_t head = 0;
  while (head < most && paragraphs_[head].lines->text() == pieces[head]) ++head;
  size_t tail = 0;
  // tail is bounded by most - head, so the end run never overlaps the start run.
  while (tail < most - head && paragraphs_[paragraphs_.size() - 1 - tail].lines->text() ==
                                   pieces[pieces.size() - 1 - tail]) {
    ++tail;
  }
  // One paragraph changed in place (a keystroke): only the lines it moved are laid out again.
  if (pieces.size() == paragraphs_.size() && head + tail + 1 == pieces.size()) {
    paragraphs_[head].lines->edit(std::move(pieces[head]), params);
    head = pieces.size();
  }
  std::vector<Paragraph> laid(pieces.size());
  for (size_t i = 0; i < pieces.size(); ++i) {
    Paragraph& p = laid[i];
    if (i < head) {
      p = std::move(paragraphs_[i]);
    } else if (i >= pieces.size() - tail) {
      // A new index in the end run maps to the same distance from the end of the old list. With
      // three old and four new paragraphs, i = 3 takes old index 2.
      p = std::move(paragraphs_[paragraphs_.size() - (pieces.size() - i)]);
    } else {
      p.lines = std::make_unique<WrappedParagraph>(std::move(pieces[i]), params, chunkBytes_);
    }
  }
  paragraphs_ = std::move(laid);
  size_t start = 0;
  double y = 0;
  // An empty paragraph is a line of its own, as a line break alone makes one in a whole layout.
  const double emptyLine = TextMeasurer::current().lineHeight(params.defaultFont);
  for (Paragraph& p : paragraphs_) {
    p.start = start;
    p.y = y;
    const double height = p.lines->height();
    p.height = p.lines->text().empty() ? std::max(emptyLine, height) : height;
    y += p.height;
    // The + 1 counts the line break between paragraphs.
    start += utf16Length(p.lines->text()) + 1;
  }
  height_ = y;
}

bool ParagraphLayouts::isCurrent(const TextLayoutParams& params) const {
  return !paragraphs_.empty() && params == params_ && generation_ == TextMeasurer::generation();
}

const ParagraphLayouts::Paragraph& ParagraphLayouts::paragraphAt(size_t index) const {
  auto it = std::upper_bound(paragraphs_.begin(), paragraphs_.end(), index,
                             [](size_t i, const Paragraph& p) { return i < p.start; });
  // The first paragraph starts at 0, so every index lies at or past it and it - 1 is a real
  // paragraph. An index equal to a paragraph's start maps to that paragraph.
  return *(it - 1);
}

Rect ParagraphLayouts::caretRect(size_t index) const {
  const Paragraph& p = paragraphAt(index);
  return p.lines->caretRect(index - p.start).offsetBy(0, p.y);
}

size_t ParagraphLayouts::indexAt(Point point) const {
  // The paragraph under the point; the first above the text, the last below it.
  auto it = std::upper_bound(paragraphs_.begin(), paragraphs_.end(), point.y,
                             [](double y, const Paragraph& p) { return y < p.y; });
  const Paragraph& p = it == paragraphs_.begin() ? paragraphs_.front() : *(it - 1);
  return p.start + p.lines->indexAt({point.x, point.y - p.y});
}

void ParagraphLayouts::draw(cairo_t* cr, Point origin, double width, Color color,
                            const Rect& visible) const {
  for (const Paragraph& p : paragraphs_) {
    if (p.y + p.height < visible.minY()) continue;
    // Paragraphs are in increasing y, so the first one below the visible rectangle ends the loop.
    if (p.y > visible.maxY()) break;
    p.lines->draw(cr, {origin.x, origin.y + p.y}, width, color, visible.offsetBy(0, -p.y));
  }
}

}  // namespace kit
