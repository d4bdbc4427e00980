/*
 * Puts a TextModel behind a Control. Keyboard calls are ignored unless `editing_` is set; they
 * edit the model through `ask()`, which consults the delegate, and `didChange()` tells targets and
 * observers. Gaining and losing first responder toggles `editing_` around the delegate's
 * should/did calls and the control events. Drawing, caret placement and tap hit-testing all go
 * through `shownText()`. It lays out the placeholder or the displayed text (bullets when secure)
 * and updates the mutable `scrollX_`. `shownIndex` and `textIndex` map between model units and
 * shown units.
 */
#include "kit/ui/TextField.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Strings.h"
#include "kit/ui/GraphicsContext.h"
#include "kit/ui/TextEditing.h"

namespace kit {

TextField::TextField(const Rect& frame) : Control(frame) {}

std::shared_ptr<TextField> TextField::create(const Rect& frame) {
  return std::make_shared<TextField>(frame);
}

void TextField::setText(std::string text) {
  model_.setText(std::move(text));
  setNeedsDisplay();
}

void TextField::setSelectedRange(Range range) {
  // Only the location is used; the length is dropped, and the model snaps the location to a
  // boundary.
  model_.setCaret(range.location);
  setNeedsDisplay();
}

void TextField::setPlaceholder(std::string placeholder) {
  placeholder_ = std::move(placeholder);
  setNeedsDisplay();
}

void TextField::setFont(const Font& font) {
  font_ = font;
  setNeedsDisplay();
}

void TextField::setTextColor(Color color) {
  textColor_ = color;
  setNeedsDisplay();
}

void TextField::setTextAlignment(TextAlignment alignment) {
  alignment_ = alignment;
  setNeedsDisplay();
}

void TextField::setSecureTextEntry(bool secure) {
  secure_ = secure;
  setNeedsDisplay();
}

void TextField::setBorderStyle(TextBorderStyle style) {
  borderStyle_ = style;
  setNeedsDisplay();
}

bool TextField::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder() || !window()) return false;
  // Delegate callbacks and actions may drop the last outside reference, and this pointer keeps the
  // field alive until the method returns.
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this)) return false;
  // If the base refuses, `editing_` stays false and no did-begin is sent.
  if (!Control::becomeFirstResponder()) return false;
  editing_ = true;
  setNeedsDisplay();
  if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
  sendActionsForControlEvents(ControlEventEditingDidBegin);
  return true;
}

bool TextField::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  auto keep = shared_from_this();
  // A refusal keeps the field first responder and editing.
  if (auto d = delegate(); d && !d->textFieldShouldEndEditing(*this)) return false;
  Control::resignFirstResponder();
  editing_ = false;
  setNeedsDisplay();
  if (auto d = delegate()) d->textFieldDidEndEditing(*this);
  sendActionsForControlEvents(ControlEventEditingDidEnd);
  return true;
}

void TextField::touchesEnded(const TouchSet& touches) {
  if (touches.empty()) return;
  const Point at = touches.front()->locationInView(this);
  const bool inside = bounds().contains(at);
  Control::touchesEnded(touches);
  if (!inside || !isEnabled()) return;
  // The tap that starts editing also puts the caret where it landed, as every later one does.
  if (!editing_ && !becomeFirstResponder()) return;
  const ShownText shown = shownText();
  if (shown.placeholder) return;
  // Layout coordinates start at the shown text's origin, hence the subtraction. The hit index is
  // in shown units and is mapped back to the model.
  model_.setCaret(textIndex(shown.layout->indexAt({at.x - shown.origin.x, at.y - shown.origin.y})));
  setNeedsDisplay();
}

TextModel::ShouldChange TextField::ask() {
  // With no delegate every edit is allowed. The lambda holds a raw `this` and is only used inside
  // the model call it is passed to.
  return [this](Range range, const std::string& replacement) {
    auto d = delegate();
    return !d || d->shouldChangeCharactersInRange(*this, range, replacement);
  };
}

void TextField::didChange() {
  setNeedsDisplay();
  sendActionsForControlEvents(ControlEventEditingChanged);
  NotificationCenter::defaultCenter().post(TextFieldTextDidChangeNotification, shared_from_this());
}

void TextField::insertText(const std::string& text) {
  if (!editing_) return;
  auto keep = shared_from_this();
  // The notification is skipped when the model reports no change: empty text, nothing to delete,
  // or a delegate refusal.
  if (model_.insertText(text, ask())) didChange();
}

void TextField::deleteBackward() {
  if (!editing_) return;
  auto keep = shared_from_this();
  if (model_.deleteBackward(ask())) didChange();
}

void TextField::deleteForward() {
  if (!editing_) return;
  auto keep = shared_from_this();
  if (model_.deleteForward(ask())) didChange();
}

void TextField::paste() {
  if (!editing_) return;
  // A paste of only line breaks becomes "", which the model's `insertText` rejects without asking
  // the delegate.
  if (auto text = TextEditing::pastedText()) insertText(TextModel::oneLinePaste(*text));
}

void TextField::moveCaret(CaretMove move) {
  if (!editing_) return;
  // Up and Down leave the caret where it is, so the field is not redrawn.
  if (model_.moveCaret(move)) setNeedsDisplay();
}

void TextField::pressReturn() {
  if (!editing_) return;
  auto keep = shared_from_this();
  // A refused return sends nothing and leaves the field editing.
  if (auto d = delegate(); d && !d->textFieldShouldReturn(*this)) return;
  sendActionsForControlEvents(ControlEventEditingDidEndOnExit);
}

size_t TextField::shownIndex(size_t index) const {
  if (!secure_) return index;
  // One bullet per cluster: in "a👍b" the caret at unit 3 has the prefix "a👍", which is 2 clusters,
  // so the shown index is 2.
  return graphemeClusters(utf16Prefix(model_.text(), index)).size();
}

size_t TextField::textIndex(size_t shownIndex) const {
  if (!secure_) return TextEditing::boundaryAtOrBefore(model_.text(), shownIndex);
  size_t index = 0;
  const std::vector<std::string> clusters = graphemeClusters(model_.text());
  // Summing the first clusters' unit lengths reverses `shownIndex`: shown 2 in "a👍b" gives 1 + 2 =
  // 3. Shown indexes past the end stop at the text's length.
  for (size_t i = 0; i < shownIndex && i < clusters.size(); ++i) index += utf16Length(clusters[i]);
  return index;
}

std::string TextField::displayedText() const {
  if (!secure_) return model_.text();
  std::string dots;
  for (size_t i = 0, n = graphemeClusters(model_.text()).size(); i < n; ++i) dots += "\u25CF";
  return dots;
}

Rect TextField::textRectForBounds(const Rect& b) const {
  // Bordered styles inset the text 7 points on each side.
  double pad = borderStyle_ == TextBorderStyle::None ? 0 : 7;
  return {b.x() + pad, b.y(), b.width() - 2 * pad, b.height()};
}

void TextField::draw(GraphicsContext& context, const Rect&) {
  Rect b = bounds();
  if (borderStyle_ == TextBorderStyle::RoundedRect) {
    context.setFillColor(Color::white());
    context.setStrokeColor(Color::fromWhite(0.8));
    context.setLineWidth(1);
    context.beginPath();
    // The half-point inset keeps the 1-point stroke inside the bounds.
    context.addPath(Path::roundedRect(b.insetBy(0.5, 0.5), 5));
    context.drawPath(PathDrawingMode::FillStroke);
  } else if (borderStyle_ == TextBorderStyle::Line || borderStyle_ == TextBorderStyle::Bezel) {
    context.setStrokeColor(Color::fromWhite(0.3));
    context.setLineWidth(1);
    context.strokeRect(b.insetBy(0.5, 0.5));
  }
  const Rect area = textRectForBounds(b);
  const ShownText shown = shownText();
  context.saveState();
  // The clip keeps scrolled text and the caret within the text rectangle.
  context.clipToRect(area);
  // Passing the layout's own width leaves alignment to the origin that `shownText` computed.
  shown.layout->draw(context.cairo(), shown.origin, shown.layout->size().width,
                     shown.placeholder ? Color::fromWhite(0.7) : textColor_);
  if (editing_) {
    context.setFillColor(Color{0, 122 / 255.0, 1, 1});
    context.fillRect(caretRect());
  }
  context.restoreState();
}

TextField::ShownText TextField::shownText() const {
  const Rect area = textRectForBounds(bounds());
  // The placeholder shows whenever the text is empty, even while editing.
  const bool placeholder = model_.text().empty();
  TextLayoutParams params;
  params.defaultFont = font_;
  params.numberOfLines = 1;
  params.lineBreakMode = LineBreakMode::Clipping;
  auto layout = TextMeasurer::current().layout(
      AttributedString(placeholder ? placeholder_ : displayedText()), params);
  const Size s = layout->size();
  const double y = area.y() + (area.height() - s.height) / 2;
  // Room for the caret after the last character.
  const double room = std::max(0.0, area.width() - 2);
  if (!editing_ || placeholder || s.width <= room) {
    // Resetting here makes the next scroll start from the text's start.
    scrollX_ = 0;
    double x = area.x();
    if (alignment_ == TextAlignment::Center) x += (area.width() - s.width) / 2;
    if (alignment_ == TextAlignment::Right) x += area.width() - s.width;
    return {layout, {x, y}, placeholder, false};
  }
  // Wider than the field: scrolled just enough to show the caret, never past the text's end.
  const double caretX = layout->caretRect(shownIndex(model_.caret())).x();
  // The first clamp keeps the caret in [scrollX_, scrollX_ + room]. For text 150 wide, room 98,
  // caret at 150 and scroll 0, it gives 52; moving the caret to 10 then gives 10. The clamp bounds
  // are ordered because room >= 0, and in the second clamp because s.width > room on this path.
  scrollX_ = std::clamp(scrollX_, caretX - room, caretX);
  scrollX_ = std::clamp(scrollX_, 0.0, s.width - room);
  // The extra point leaves the caret room at the left edge, matching the 2 points reserved at the
  // right.
  return {layout, {area.x() + 1 - scrollX_, y}, placeholder, true};
}

Rect TextField::caretRect() const {
  const Rect area = textRectForBounds(bounds());
  const ShownText shown = shownText();
  // Before the placeholder while it shows.
  const double x =
      shown.origin.x +
      (shown.placeholder ? 0 : shown.layout->caretRect(shownIndex(model_.caret())).x());
  const double h = font_.lineHeight();
  // Text that fits may put its caret a point past an edge of the rectangle: it stays inside.
  // Wider text keeps it inside by scrolling.
  const double left =
      shown.scrolled ? x - 1 : std::clamp(x - 1, area.x(), std::max(area.x(), area.maxX() - 2));
  return {left, area.midY() - h / 2, 2, h};
}

void TextField::dumpProperties(Json& entry) const {
  // Secure fields dump bullets, not their text.
  entry["text"] = displayedText();
  entry["placeholder"] = placeholder_;
  entry["editing"] = editing_;
}

}  // namespace kit
