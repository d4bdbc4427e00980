#include "kit/ui/TextField.h"

#include <nlohmann/json.hpp>

#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Strings.h"
#include "kit/ui/GraphicsContext.h"
#include "kit/ui/TextMeasurer.h"

namespace kit {

TextField::TextField(const Rect& frame) : Control(frame) {}

std::shared_ptr<TextField> TextField::create(const Rect& frame) {
  return std::make_shared<TextField>(frame);
}

void TextField::setText(std::string text) {
  text_ = std::move(text);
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
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this)) return false;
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
  if (auto d = delegate(); d && !d->textFieldShouldEndEditing(*this)) return false;
  Control::resignFirstResponder();
  editing_ = false;
  setNeedsDisplay();
  if (auto d = delegate()) d->textFieldDidEndEditing(*this);
  sendActionsForControlEvents(ControlEventEditingDidEnd);
  return true;
}

void TextField::touchesEnded(const TouchSet& touches) {
  bool inside = !touches.empty() && bounds().contains(touches.front()->locationInView(this));
  Control::touchesEnded(touches);
  if (inside && isEnabled()) becomeFirstResponder();
}

void TextField::replace(Range range, const std::string& replacement) {
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->shouldChangeCharactersInRange(*this, range, replacement))
    return;
  size_t from = utf8OffsetOfUtf16Index(text_, range.location);
  size_t to = utf8OffsetOfUtf16Index(text_, range.end());
  text_ = text_.substr(0, from) + replacement + text_.substr(to);
  setNeedsDisplay();
  sendActionsForControlEvents(ControlEventEditingChanged);
  NotificationCenter::defaultCenter().post(TextFieldTextDidChangeNotification, shared_from_this());
}

void TextField::insertText(const std::string& text) {
  if (!editing_ || text.empty()) return;
  // The caret stays at the end of the text.
  replace({utf16Length(text_), 0}, text);
}

void TextField::deleteBackward() {
  if (!editing_ || text_.empty()) return;
  auto clusters = graphemeClusters(text_);
  size_t last = utf16Length(clusters.back());
  size_t length = utf16Length(text_);
  replace({length - last, last}, "");
}

void TextField::pressReturn() {
  if (!editing_) return;
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->textFieldShouldReturn(*this)) return;
  sendActionsForControlEvents(ControlEventEditingDidEndOnExit);
}

std::string TextField::displayedText() const {
  if (!secure_) return text_;
  std::string dots;
  for (size_t i = 0, n = graphemeClusters(text_).size(); i < n; ++i) dots += "\u25CF";
  return dots;
}

Rect TextField::textRectForBounds(const Rect& b) const {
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
    context.addPath(Path::roundedRect(b.insetBy(0.5, 0.5), 5));
    context.drawPath(PathDrawingMode::FillStroke);
  } else if (borderStyle_ == TextBorderStyle::Line || borderStyle_ == TextBorderStyle::Bezel) {
    context.setStrokeColor(Color::fromWhite(0.3));
    context.setLineWidth(1);
    context.strokeRect(b.insetBy(0.5, 0.5));
  }
  Rect area = textRectForBounds(b);
  bool showPlaceholder = text_.empty();
  std::string shown = showPlaceholder ? placeholder_ : displayedText();
  TextLayoutParams params;
  params.defaultFont = font_;
  params.numberOfLines = 1;
  params.maxWidth = area.width();
  params.lineBreakMode = LineBreakMode::Clipping;
  auto layout = TextMeasurer::current().layout(AttributedString(shown), params);
  Size s = layout->size();
  double y = area.y() + (area.height() - s.height) / 2;
  double x = area.x();
  if (alignment_ == TextAlignment::Center) x += (area.width() - s.width) / 2;
  if (alignment_ == TextAlignment::Right) x += area.width() - s.width;
  context.saveState();
  context.clipToRect(area);
  if (!shown.empty()) {
    layout->draw(context.cairo(), {x, y}, s.width,
                 showPlaceholder ? Color::fromWhite(0.7) : textColor_);
  }
  if (editing_) {
    double caretX = showPlaceholder ? x : x + s.width;
    double h = font_.lineHeight();
    context.setFillColor(Color{0, 122 / 255.0, 1, 1});
    context.fillRect({caretX + 1, area.midY() - h / 2, 2, h});
  }
  context.restoreState();
}

void TextField::dumpProperties(Json& entry) const {
  entry["text"] = displayedText();
  entry["placeholder"] = placeholder_;
  entry["editing"] = editing_;
}

}  // namespace kit
