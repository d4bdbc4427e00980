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
  model_.setText(std::move(text));
  textChanged();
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
  model_.unmarkText();
  View::resignFirstResponder();
  editing_ = false;
  setNeedsDisplay();
  if (auto d = delegate()) d->textViewDidEndEditing(*this);
  return true;
}

void TextView::setSelectedRange(Range range) {
  model_.setCaret(range.location);
  setNeedsDisplay();
  if (editing_) scrollToCaret();
}

void TextView::touchesEnded(const TouchSet& touches) {
  if (touches.empty()) return;
  const Point at = touches.front()->locationInView(this);
  if (!bounds().contains(at)) return;
  // The tap that starts editing also puts the caret where it landed, as every later one does.
  // While an input method composes, the caret stays with the composition.
  if (!editing_ && !becomeFirstResponder()) return;
  if (!model_.markedRange()) caretMoved(textLayout().indexAt({at.x - kInsetX, at.y - kInsetY}));
}

TextModel::ShouldChange TextView::ask() {
  return [this](Range range, const std::string& replacement) {
    auto d = delegate();
    return !d || d->shouldChangeTextInRange(*this, range, replacement);
  };
}

void TextView::textChanged() {
  textLaidOut_ = false;
  updateContentSize();
  setNeedsDisplay();
}

void TextView::didChange() {
  textChanged();
  scrollToCaret();
  if (auto d = delegate()) d->textViewDidChange(*this);
  NotificationCenter::defaultCenter().post(TextViewTextDidChangeNotification, shared_from_this());
}

void TextView::insertText(const std::string& text) {
  if (!editing_ || text.empty()) return;
  auto keep = shared_from_this();
  unmarkText();
  if (model_.insertText(text, ask())) didChange();
}

void TextView::deleteBackward() {
  if (!editing_) return;
  auto keep = shared_from_this();
  if (model_.markedRange()) {
    setMarkedText("");
    return;
  }
  if (model_.deleteBackward(ask())) didChange();
}

void TextView::deleteForward() {
  if (!editing_ || model_.markedRange()) return;
  auto keep = shared_from_this();
  if (model_.deleteForward(ask())) didChange();
}

void TextView::pressReturn() {
  returnKeyChange_ = true;
  insertText("\n");
  returnKeyChange_ = false;
}

void TextView::paste() {
  if (!editing_ || model_.markedRange()) return;
  if (auto text = TextEditing::pastedText()) insertText(*text);
}

void TextView::moveCaret(CaretMove move) {
  if (!editing_ || model_.markedRange()) return;
  if (move != CaretMove::Up && move != CaretMove::Down) {
    model_.moveCaret(move);
    caretMoved(model_.caret());
    return;
  }
  // To the boundary nearest the same x on the line above or below; from the first line up goes
  // to the start, from the last line down to the end.
  const ParagraphLayouts& layout = textLayout();
  const Rect at = layout.caretRect(model_.caret());
  const bool up = move == CaretMove::Up;
  const Rect end = layout.caretRect(up ? 0 : model_.length());
  if (at.y() == end.y()) {
    caretMoved(up ? 0 : model_.length());
  } else {
    caretMoved(layout.indexAt({at.x(), up ? at.y() - 1 : at.maxY() + 1}));
  }
}

void TextView::caretMoved(size_t index) {
  model_.setCaret(index);
  setNeedsDisplay();
  scrollToCaret();
}

void TextView::setMarkedText(const std::string& text) {
  if (!editing_) return;
  auto keep = shared_from_this();
  if (model_.setMarkedText(text, ask())) didChange();
}

void TextView::unmarkText() {
  if (model_.unmarkText()) didChange();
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
  if (!model_.text().empty()) height = textLayout().height();
  height = std::max(height, font_.lineHeight()) + 2 * kInsetY;
  // Never less than the view: a short text rests at the top, and deleting lines brings the
  // offset back into the range.
  setContentSize({width, height});
}

void TextView::boundsSizeDidChange(Size oldSize) {
  ScrollView::boundsSizeDidChange(oldSize);
  updateContentSize();
}

const ParagraphLayouts& TextView::textLayout() const {
  const TextLayoutParams params = layoutParams();
  if (!textLaidOut_ || !layouts_.isCurrent(params)) layouts_.update(model_.text(), params);
  textLaidOut_ = true;
  return layouts_;
}

Rect TextView::caretRect() const {
  const TextLayoutParams params = layoutParams();
  const Rect at = textLayout().caretRect(model_.caret());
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
  // Only the paragraphs in sight: a long text costs no more to draw than a short one.
  const Rect visible = bounds().offsetBy(-kInsetX, -kInsetY);
  textLayout().draw(context.cairo(), {kInsetX, kInsetY}, params.maxWidth, textColor_, visible);
  if (editing_) {
    context.setFillColor(Color{0, 122 / 255.0, 1, 1});
    context.fillRect(caretRect());
  }
  context.restoreState();
}

void TextView::dumpProperties(Json& entry) const {
  ScrollView::dumpProperties(entry);
  entry["text"] = model_.text();
  entry["editing"] = editing_;
}

}  // namespace kit
