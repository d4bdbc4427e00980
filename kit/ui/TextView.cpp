#include "kit/ui/TextView.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Strings.h"
#include "kit/ui/GraphicsContext.h"
#include "kit/ui/TextEditing.h"
#include "kit/ui/TextMeasurer.h"

namespace kit {

namespace {
// Space between the bounds and the text.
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
  caret_ = utf16Length(text_);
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

void TextView::setSelectedRange(Range range) {
  caret_ = TextEditing::boundaryAtOrBefore(text_, range.location);
  setNeedsDisplay();
  if (editing_) scrollToCaret();
}

void TextView::touchesEnded(const TouchSet& touches) {
  if (touches.empty()) return;
  const Point at = touches.front()->locationInView(this);
  if (!bounds().contains(at)) return;
  // The first tap starts editing; a tap while editing puts the caret where it landed. While an
  // input method composes, the caret stays with the composition.
  if (!editing_) {
    becomeFirstResponder();
  } else if (!marked_) {
    caretMoved(textLayout()->indexAt({at.x - kInsetX, at.y - kInsetY}));
  }
}

bool TextView::replace(Range range, const std::string& replacement) {
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->shouldChangeTextInRange(*this, range, replacement))
    return false;
  size_t from = utf8OffsetOfUtf16Index(text_, range.location);
  size_t to = utf8OffsetOfUtf16Index(text_, range.end());
  text_ = text_.substr(0, from) + replacement + text_.substr(to);
  caret_ = std::min(range.location + utf16Length(replacement), utf16Length(text_));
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
  if (replace({caret_, 0}, text)) didChange();
}

void TextView::deleteBackward() {
  if (!editing_) return;
  if (marked_) {
    setMarkedText("");
    return;
  }
  if (caret_ == 0) return;
  const size_t from = TextEditing::previousBoundary(text_, caret_);
  if (replace({from, caret_ - from}, "")) didChange();
}

void TextView::deleteForward() {
  if (!editing_ || marked_) return;
  const size_t to = TextEditing::nextBoundary(text_, caret_);
  if (to == caret_) return;
  if (replace({caret_, to - caret_}, "")) didChange();
}

void TextView::pressReturn() {
  returnKeyChange_ = true;
  insertText("\n");
  returnKeyChange_ = false;
}

void TextView::paste() {
  if (!editing_ || marked_) return;
  if (auto text = TextEditing::pastedText()) insertText(*text);
}

void TextView::moveCaret(CaretMove move) {
  if (!editing_ || marked_) return;
  switch (move) {
    case CaretMove::Left:
      caretMoved(TextEditing::previousBoundary(text_, caret_));
      break;
    case CaretMove::Right:
      caretMoved(TextEditing::nextBoundary(text_, caret_));
      break;
    case CaretMove::LineStart:
      caretMoved(TextEditing::lineStart(text_, caret_));
      break;
    case CaretMove::LineEnd:
      caretMoved(TextEditing::lineEnd(text_, caret_));
      break;
    case CaretMove::Up:
    case CaretMove::Down: {
      // To the boundary nearest the same x on the line above or below; from the first line up
      // goes to the start, from the last line down to the end.
      const auto layout = textLayout();
      const Rect at = layout->caretRect(caret_);
      const bool up = move == CaretMove::Up;
      const Rect end = layout->caretRect(up ? 0 : utf16Length(text_));
      if (at.y() == end.y()) {
        caretMoved(up ? 0 : utf16Length(text_));
      } else {
        caretMoved(layout->indexAt({at.x(), up ? at.y() - 1 : at.maxY() + 1}));
      }
      break;
    }
  }
}

void TextView::caretMoved(size_t index) {
  caret_ = TextEditing::boundaryAtOrBefore(text_, index);
  setNeedsDisplay();
  scrollToCaret();
}

void TextView::setMarkedText(const std::string& text) {
  if (!editing_) return;
  Range range = marked_ ? *marked_ : Range{caret_, 0};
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

std::shared_ptr<TextLayout> TextView::textLayout() const {
  return TextMeasurer::current().layout(AttributedString(text_), layoutParams());
}

Rect TextView::caretRect() const {
  const TextLayoutParams params = layoutParams();
  const Rect at = textLayout()->caretRect(caret_);
  // Blanks at the end of a line that wrapped hang past its width; the caret stays inside.
  const double x = std::min(at.x(), params.maxWidth);
  const double height = at.height() > 0 ? at.height() : font_.lineHeight();
  return {kInsetX + x - 1, kInsetY + at.y(), 2, height};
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
