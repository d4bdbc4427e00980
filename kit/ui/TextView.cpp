#include "kit/ui/TextView.h"

#include <algorithm>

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

TextView::TextView(const Rect& frame) : View(frame) { setBackgroundColor(Color::white()); }

std::shared_ptr<TextView> TextView::create(const Rect& frame) { return std::make_shared<TextView>(frame); }

void TextView::setText(std::string text) {
  text_ = std::move(text);
  marked_.reset();
  setNeedsDisplay();
}

void TextView::setFont(const Font& font) {
  font_ = font;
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
  if (auto d = delegate(); d && !d->shouldChangeTextInRange(*this, range, replacement)) return false;
  size_t from = utf8OffsetOfUtf16Index(text_, range.location);
  size_t to = utf8OffsetOfUtf16Index(text_, range.end());
  text_ = text_.substr(0, from) + replacement + text_.substr(to);
  setNeedsDisplay();
  return true;
}

void TextView::didChange() {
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

void TextView::draw(GraphicsContext& context, const Rect&) {
  Rect b = bounds();
  Rect area{b.x() + kInsetX, b.y() + kInsetY, b.width() - 2 * kInsetX, b.height() - 2 * kInsetY};
  context.saveState();
  context.clipToRect(b);
  TextLayoutParams params;
  params.defaultFont = font_;
  params.maxWidth = area.width();
  auto layout = TextMeasurer::current().layout(AttributedString(text_), params);
  layout->draw(context.cairo(), area.origin, area.width(), textColor_);
  if (editing_) {
    // The caret after the text: on the last line, after the last paragraph's widest line (an
    // approximation good enough for screenshots).
    Size s = layout->size();
    double h = font_.lineHeight();
    size_t nl = text_.rfind('\n');
    std::string lastParagraph = nl == std::string::npos ? text_ : text_.substr(nl + 1);
    double lastWidth = TextMeasurer::current().layout(AttributedString(lastParagraph), params)->size().width;
    double x = area.x() + std::min(lastWidth, area.width());
    double y = area.y() + std::max(0.0, s.height - h);
    context.setFillColor(Color{0, 122 / 255.0, 1, 1});
    context.fillRect({x + 1, y, 2, h});
  }
  context.restoreState();
}

void TextView::dumpProperties(Json& entry) const {
  entry["text"] = text_;
  entry["editing"] = editing_;
}

}  // namespace kit
