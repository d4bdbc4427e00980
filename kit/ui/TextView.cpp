#include "kit/ui/TextView.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Strings.h"
#include "kit/ui/GraphicsContext.h"
#include "kit/ui/TextMeasurer.h"

namespace kit {

namespace {
// Space between the bounds and the text, as the original's text container leaves it.
constexpr double kInsetX = 5;
constexpr double kInsetY = 8;
}  // namespace

TextView::TextView(const Rect& frame) : ScrollView(frame) {
  setBackgroundColor(Color::white());
  setShowsHorizontalScrollIndicator(false);
  updateContentSize();
}

std::shared_ptr<TextView> TextView::create(const Rect& frame) {
  return std::make_shared<TextView>(frame);
}

void TextView::setText(std::string text) {
  text_ = std::move(text);
  marked_.reset();
  updateContentSize();
  setNeedsDisplay();
  // A delegate that puts in part of a refused edit does it here: the caret stays in view as
  // after any other change.
  if (editing_) scrollToCaret();
}

void TextView::setFont(const Font& font) {
  font_ = font;
  updateContentSize();
  setNeedsDisplay();
}

void TextView::setTextColor(Color color) {
  textColor_ = color;
  setNeedsDisplay();
}

bool TextView::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder() || !window()) return false;
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->textViewShouldBeginEditing(*this)) return false;
  if (!View::becomeFirstResponder()) return false;
  editing_ = true;
  setNeedsDisplay();
  scrollToCaret();
  if (auto d = delegate()) d->textViewDidBeginEditing(*this);
  return true;
}

bool TextView::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->textViewShouldEndEditing(*this)) return false;
  if (marked_) marked_.reset();
  View::resignFirstResponder();
  editing_ = false;
  setNeedsDisplay();
  if (auto d = delegate()) d->textViewDidEndEditing(*this);
  return true;
}

void TextView::touchesEnded(const TouchSet& touches) {
  if (!touches.empty() && bounds().contains(touches.front()->locationInView(this))) {
    becomeFirstResponder();
  }
}

bool TextView::replace(Range range, const std::string& replacement) {
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->shouldChangeTextInRange(*this, range, replacement))
    return false;
  size_t from = utf8OffsetOfUtf16Index(text_, range.location);
  size_t to = utf8OffsetOfUtf16Index(text_, range.end());
  text_ = text_.substr(0, from) + replacement + text_.substr(to);
  updateContentSize();
  setNeedsDisplay();
  return true;
}

void TextView::didChange() {
  scrollToCaret();
  if (auto d = delegate()) d->textViewDidChange(*this);
  NotificationCenter::defaultCenter().post(TextViewTextDidChangeNotification, shared_from_this());
}

void TextView::insertText(const std::string& text) {
  if (!editing_ || text.empty()) return;
  if (marked_) unmarkText();
  if (replace({utf16Length(text_), 0}, text)) didChange();
}

void TextView::deleteBackward() {
  if (!editing_ || text_.empty()) return;
  if (marked_) {
    setMarkedText("");
    return;
  }
  auto clusters = graphemeClusters(text_);
  size_t last = utf16Length(clusters.back());
  size_t length = utf16Length(text_);
  if (replace({length - last, last}, "")) didChange();
}

void TextView::pressReturn() { insertText("\n"); }

void TextView::setMarkedText(const std::string& text) {
  if (!editing_) return;
  Range range = marked_ ? *marked_ : Range{utf16Length(text_), 0};
  if (!replace(range, text)) return;
  if (text.empty()) {
    marked_.reset();
  } else {
    marked_ = Range{range.location, utf16Length(text)};
  }
  didChange();
}

void TextView::unmarkText() {
  if (!marked_) return;
  marked_.reset();
  didChange();
}

TextLayoutParams TextView::layoutParams() const {
  TextLayoutParams params;
  params.defaultFont = font_;
  params.maxWidth = std::max(1.0, bounds().width() - 2 * kInsetX);
  return params;
}

void TextView::updateContentSize() {
  const double width = bounds().width();
  double height = 0;
  if (!text_.empty())
    height = TextMeasurer::current().measure(AttributedString(text_), layoutParams()).height;
  height = std::max(height, font_.lineHeight()) + 2 * kInsetY;
  // Never less than the view: a short text rests at the top, and deleting lines brings the
  // offset back into the range.
  setContentSize({width, height});
}

void TextView::boundsSizeDidChange(Size oldSize) {
  ScrollView::boundsSizeDidChange(oldSize);
  updateContentSize();
}

namespace {

bool isWordCharacter(const std::string& cluster) {
  return cluster.size() == 1 && (std::isalnum(static_cast<unsigned char>(cluster[0])) != 0);
}

// The width of the last line `paragraph` wraps into: the last line starts at the first
// character whose text so far needs as many lines as the whole, moved back to the start of a
// word that wrapped whole (not of one too long for a line, which breaks inside).
double lastLineWidth(const std::string& paragraph, const TextLayoutParams& params) {
  const TextMeasurer& measurer = TextMeasurer::current();
  const int lines = measurer.layout(AttributedString(paragraph), params)->lineCount();
  if (lines <= 1) return measurer.measure(AttributedString(paragraph), params).width;
  const std::vector<std::string> clusters = graphemeClusters(paragraph);
  auto prefixLines = [&](size_t count) {
    std::string prefix;
    for (size_t i = 0; i < count; ++i) prefix += clusters[i];
    return measurer.layout(AttributedString(prefix), params)->lineCount();
  };
  size_t low = 1, high = clusters.size();
  while (low < high) {
    const size_t middle = (low + high) / 2;
    if (prefixLines(middle) >= lines) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  auto tailFrom = [&](size_t from) {
    std::string tail;
    for (size_t i = from; i < clusters.size(); ++i) tail += clusters[i];
    return tail;
  };
  size_t start = low - 1;
  size_t wordStart = start;
  while (wordStart > 0 && isWordCharacter(clusters[wordStart]) &&
         isWordCharacter(clusters[wordStart - 1]))
    --wordStart;
  // A word that wrapped whole starts the last line, which then holds it and what follows.
  if (wordStart != start &&
      measurer.layout(AttributedString(tailFrom(wordStart)), params)->lineCount() <= 1) {
    start = wordStart;
  }
  return measurer.measure(AttributedString(tailFrom(start)), params).width;
}

}  // namespace

Rect TextView::caretRect() const {
  // After the text: on the last line, after its last character.
  const TextLayoutParams params = layoutParams();
  const double h = font_.lineHeight();
  double height = 0;
  if (!text_.empty())
    height = TextMeasurer::current().measure(AttributedString(text_), params).height;
  const size_t nl = text_.rfind('\n');
  const std::string lastParagraph = nl == std::string::npos ? text_ : text_.substr(nl + 1);
  const double lastWidth = lastParagraph.empty() ? 0 : lastLineWidth(lastParagraph, params);
  return {kInsetX + std::min(lastWidth, params.maxWidth) + 1, kInsetY + std::max(0.0, height - h),
          2, h};
}

void TextView::scrollToCaret() {
  Rect caret = caretRect();
  caret.size.height += kInsetY;  // with the margin below the last line
  scrollRectToVisible(caret, false);
}

void TextView::draw(GraphicsContext& context, const Rect&) {
  // The text lies in the content: the bounds' origin is how far it has scrolled.
  const TextLayoutParams params = layoutParams();
  context.saveState();
  context.clipToRect(bounds());
  auto layout = TextMeasurer::current().layout(AttributedString(text_), params);
  layout->draw(context.cairo(), {kInsetX, kInsetY}, params.maxWidth, textColor_);
  if (editing_) {
    context.setFillColor(Color{0, 122 / 255.0, 1, 1});
    context.fillRect(caretRect());
  }
  context.restoreState();
}

void TextView::dumpProperties(Json& entry) const {
  ScrollView::dumpProperties(entry);
  entry["text"] = text_;
  entry["editing"] = editing_;
}

}  // namespace kit
