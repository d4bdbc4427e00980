/*
 * A control whose title, title colour, image and background image are kept per control state in
 * maps, each falling back to the normal state's value. Every setter marks layout and display as
 * needed; layoutSubviews then reads the current values, places image and title side by side in the
 * content rect, and adds or removes the label and image view as subviews. The background image is
 * drawn directly, and adjustmentFor decides dimming or darkening for both image kinds.
 */
#include "kit/ui/Button.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "kit/ui/GraphicsContext.h"

namespace kit {

Button::Button(const Rect& frame)
    : Control(frame),
      titleLabel_(std::make_shared<Label>()),
      imageView_(std::make_shared<ImageView>()) {
  // Defaults: a white 15-point title, truncated in the middle, with white as the normal-state
  // colour.
  titleLabel_->setFont(Font::systemFont(15));
  titleLabel_->setTextColor(Color::white());
  titleLabel_->setTextAlignment(TextAlignment::Center);
  titleLabel_->setLineBreakMode(LineBreakMode::TruncatingMiddle);
  titleColors_[ControlStateNormal] = Color::white();
}

std::shared_ptr<Button> Button::create(ButtonType type, const Rect& frame) {
  auto b = std::make_shared<Button>(frame);
  b->type_ = type;
  // System buttons get a blue title that turns translucent while highlighted.
  if (type == ButtonType::System) {
    b->titleColors_[ControlStateNormal] = Color{0, 122 / 255.0, 1, 1};
    b->titleColors_[ControlStateHighlighted] = Color{0, 122 / 255.0, 1, 0.2};
    b->titleLabel_->setFont(Font::systemFont(15));
  }
  return b;
}

// Exact state first, then normal, else null: a highlighted button with only a normal title shows
// that title. A combined state such as highlighted|selected with no entry of its own falls to
// normal, not to highlighted.
template <typename T>
const T* Button::lookup(const std::map<unsigned, T>& values, unsigned state) {
  auto it = values.find(state);
  if (it != values.end()) return &it->second;
  it = values.find(ControlStateNormal);
  return it != values.end() ? &it->second : nullptr;
}

void Button::stateChanged() {
  setNeedsLayout();
  setNeedsDisplay();
}

void Button::setTitle(std::optional<std::string> title, unsigned state) {
  // nullopt erases the entry, so that state falls back to the normal value again.
  if (title) {
    titles_[state] = *title;
  } else {
    titles_.erase(state);
  }
  stateChanged();
}

void Button::setTitleColor(std::optional<Color> color, unsigned state) {
  if (color) {
    titleColors_[state] = *color;
  } else {
    titleColors_.erase(state);
  }
  stateChanged();
}

void Button::setImage(ImagePtr image, unsigned state) {
  if (image) {
    images_[state] = std::move(image);
  } else {
    images_.erase(state);
  }
  stateChanged();
}

void Button::setBackgroundImage(ImagePtr image, unsigned state) {
  if (image) {
    backgrounds_[state] = std::move(image);
  } else {
    backgrounds_.erase(state);
  }
  stateChanged();
}

std::string Button::titleForState(unsigned state) const {
  const std::string* t = lookup(titles_, state);
  return t ? *t : std::string();
}

Color Button::titleColorForState(unsigned state) const {
  const Color* c = lookup(titleColors_, state);
  // White when even the normal colour was removed.
  return c ? *c : Color::white();
}

ImagePtr Button::imageForState(unsigned state) const {
  const ImagePtr* i = lookup(images_, state);
  return i ? *i : nullptr;
}

ImagePtr Button::backgroundImageForState(unsigned state) const {
  const ImagePtr* i = lookup(backgrounds_, state);
  return i ? *i : nullptr;
}

void Button::setAdjustsImageWhenDisabled(bool adjusts) {
  adjustsWhenDisabled_ = adjusts;
  stateChanged();
}

void Button::setAdjustsImageWhenHighlighted(bool adjusts) {
  adjustsWhenHighlighted_ = adjusts;
  stateChanged();
}

ImageAdjustment Button::adjustmentFor(const std::map<unsigned, ImagePtr>& images) const {
  // An image set for exactly this state is shown as it is.
  if (images.count(state()) != 0) return ImageAdjustment::None;
  // Disabled is checked first, so a disabled button that is also highlighted is dimmed, never
  // darkened.
  if (!isEnabled()) {
    return adjustsWhenDisabled_ ? ImageAdjustment::Dimmed : ImageAdjustment::None;
  }
  if (isHighlighted() && adjustsWhenHighlighted_) return ImageAdjustment::Darkened;
  return ImageAdjustment::None;
}

void Button::setContentEdgeInsets(EdgeInsets insets) {
  contentInsets_ = insets;
  setNeedsLayout();
}

void Button::setTitleEdgeInsets(EdgeInsets insets) {
  titleInsets_ = insets;
  setNeedsLayout();
}

void Button::setImageEdgeInsets(EdgeInsets insets) {
  imageInsets_ = insets;
  setNeedsLayout();
}

void Button::setEnabled(bool enabled) {
  Control::setEnabled(enabled);
  stateChanged();
}

void Button::setSelected(bool selected) {
  Control::setSelected(selected);
  stateChanged();
}

void Button::setHighlighted(bool highlighted) {
  Control::setHighlighted(highlighted);
  stateChanged();
}

Rect Button::backgroundRectForBounds(const Rect& bounds) const { return bounds; }

Rect Button::contentRectForBounds(const Rect& bounds) const { return bounds.inset(contentInsets_); }

// Measured with the label's font and rounded up to whole points, so a fractional width does not
// truncate the title.
Size Button::titleSize() const {
  std::string title = currentTitle();
  if (title.empty()) return {};
  TextLayoutParams params;
  params.defaultFont = titleLabel_->font();
  Size s = TextMeasurer::current().measure(AttributedString(title), params);
  return {std::ceil(s.width), std::ceil(s.height)};
}

namespace {

// The rectangles of image and title side by side, centred in `content`; insets move each one
// by half their difference, as the pair stays centred in what the insets leave.
struct Placement {
  Rect image;
  Rect title;
};

Placement place(const Rect& content, Size image, Size title, const EdgeInsets& imageInsets,
                const EdgeInsets& titleInsets) {
  // The title gets only the width the image leaves and never less than 0, while the image keeps
  // its full width: content 100 wide, image 30, title 90 gives title 70, total 100, x = midX − 50.
  double titleWidth = std::min(title.width, std::max(0.0, content.width() - image.width));
  double total = image.width + titleWidth;
  double x = content.midX() - total / 2;
  Placement p;
  p.image = {x, content.midY() - image.height / 2, image.width, image.height};
  // Only the width is clamped; a title taller than the content rect overflows it vertically.
  p.title = {x + image.width, content.midY() - title.height / 2, titleWidth, title.height};
  auto shift = [](Rect r, const EdgeInsets& e) {
    // Insets left 10, right 0 move a rect 5 points right; equal insets on both sides move nothing.
    return r.offsetBy((e.left - e.right) / 2, (e.top - e.bottom) / 2);
  };
  p.image = shift(p.image, imageInsets);
  p.title = shift(p.title, titleInsets);
  return p;
}

}  // namespace

// Measures the title and runs the whole placement again, so asking for both rects measures the
// title twice.
Rect Button::imageRectForContentRect(const Rect& content) const {
  ImagePtr img = currentImage();
  Size is = img ? img->size() : Size{};
  return place(content, is, titleSize(), imageInsets_, titleInsets_).image;
}

Rect Button::titleRectForContentRect(const Rect& content) const {
  ImagePtr img = currentImage();
  Size is = img ? img->size() : Size{};
  return place(content, is, titleSize(), imageInsets_, titleInsets_).title;
}

void Button::layoutSubviews() {
  Rect content = contentRectForBounds(bounds());
  ImagePtr img = currentImage();
  std::string title = currentTitle();
  imageView_->setImage(img);
  imageView_->setImageAdjustment(adjustmentFor(images_));
  if (img) {
    imageView_->setFrame(imageRectForContentRect(content));
    // Added only when not already a subview of this button, so repeated layouts do not add it
    // again.
    if (imageView_->superview().get() != this) addSubview(imageView_);
  } else if (imageView_->superview()) {
    imageView_->removeFromSuperview();
  }
  titleLabel_->setText(title);
  titleLabel_->setTextColor(currentTitleColor());
  // An empty title removes the label, so it takes no touches or space.
  if (!title.empty()) {
    titleLabel_->setFrame(titleRectForContentRect(content));
    if (titleLabel_->superview().get() != this) addSubview(titleLabel_);
  } else if (titleLabel_->superview()) {
    titleLabel_->removeFromSuperview();
  }
}

// The proposed size is ignored: image and title widths plus content insets, at least the
// background image's size. Image and title insets are not counted.
Size Button::sizeThatFits(Size) const {
  ImagePtr img = currentImage();
  Size is = img ? img->size() : Size{};
  Size ts = titleSize();
  ImagePtr bg = currentBackgroundImage();
  double w = is.width + ts.width + contentInsets_.left + contentInsets_.right;
  double h = std::max(is.height, ts.height) + contentInsets_.top + contentInsets_.bottom;
  if (bg) {
    w = std::max(w, bg->size().width);
    h = std::max(h, bg->size().height);
  }
  return {w, h};
}

void Button::draw(GraphicsContext& context, const Rect&) {
  // Only the background is drawn here; image and title draw as subviews.
  if (ImagePtr bg = currentBackgroundImage()) {
    context.drawImage(*bg, backgroundRectForBounds(bounds()), adjustmentFor(backgrounds_));
  }
}

void Button::dumpProperties(Json& entry) const {
  entry["title"] = currentTitle();
  ImagePtr img = currentImage();
  entry["image"] = img ? img->name() : std::string();
  ImagePtr bg = currentBackgroundImage();
  // The backgroundImage key appears only when there is one, whereas image is always written.
  if (bg) entry["backgroundImage"] = bg->name();
  entry["selected"] = isSelected();
  entry["enabled"] = isEnabled();
}

}  // namespace kit
