/*
 * Builds and drives a full-view progress overlay: a dark rounded box holding an indicator view
 * above a label. Static helpers add an overlay to a view, or find or hide the topmost one among
 * its subviews. The mode and custom-view setters swap the indicator, and every content setter lays
 * out at once, sizing the box from the fitted label text and the indicator's own frame. show and
 * hide fade the alpha and share the showing_ flag with the hide completion; a delayed hide waits
 * in pendingHide_ until another show or hide cancels it.
 */
#include "kit/controls/ProgressOverlay.h"

#include <algorithm>

#include "kit/foundation/DelayedCall.h"
#include "kit/foundation/Weakly.h"
#include "kit/ui/ActivityIndicatorView.h"

namespace kit {

namespace {

// In points: the padding inside the box, the gap between indicator and label, and the smallest
// side the box may have.
constexpr double kMargin = 20;
constexpr double kSpacing = 4;
constexpr double kMinSide = 80;

}  // namespace

ProgressOverlay::ProgressOverlay(const Rect& frame) : View(frame) {}

std::shared_ptr<ProgressOverlay> ProgressOverlay::create(const Rect& frame) {
  auto overlay = std::make_shared<ProgressOverlay>(frame);
  overlay->build();
  return overlay;
}

// Subviews are added once the overlay is owned by a shared pointer: a view links its subviews
// back to itself weakly, which it cannot do from inside its constructor.
void ProgressOverlay::build() {
  setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  box_ = View::create();
  box_->setBackgroundColor(Color::black().withAlpha(0.8));
  box_->layer()->setCornerRadius(10);
  box_->setUserInteractionEnabled(false);
  addSubview(box_);
  label_ = Label::create();
  label_->setFont(Font::boldSystemFont(16));
  label_->setTextColor(Color::white());
  label_->setTextAlignment(TextAlignment::Center);
  box_->addSubview(label_);
  // A new overlay starts in Indeterminate mode, so build installs the same spinner that
  // updateIndicator makes for that mode.
  auto spinner = ActivityIndicatorView::create(ActivityIndicatorStyle::WhiteLarge);
  spinner->startAnimating();
  indicator_ = spinner;
  box_->addSubview(indicator_);
}

std::shared_ptr<ProgressOverlay> ProgressOverlay::showHUDAddedTo(const std::shared_ptr<View>& view,
                                                                 bool animated) {
  // A null view gets no overlay, and null is returned.
  if (!view) return nullptr;
  auto overlay = create(view->bounds());
  overlay->setRemoveFromSuperViewOnHide(true);
  view->addSubview(overlay);
  overlay->show(animated);
  return overlay;
}

std::shared_ptr<ProgressOverlay> ProgressOverlay::HUDForView(const std::shared_ptr<View>& view) {
  if (!view) return nullptr;
  const auto& subviews = view->subviews();
  // Walks from the last subview, the one drawn on top, so the most recently added overlay is found
  // first.
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
    if (auto overlay = std::dynamic_pointer_cast<ProgressOverlay>(*it)) return overlay;
  }
  return nullptr;
}

bool ProgressOverlay::hideHUDForView(const std::shared_ptr<View>& view, bool animated) {
  auto overlay = HUDForView(view);
  if (!overlay) return false;
  // Set here too, so an overlay made with create() is also taken out of the view instead of only
  // hidden.
  overlay->setRemoveFromSuperViewOnHide(true);
  overlay->hide(animated);
  return true;
}

void ProgressOverlay::setMode(Mode mode) {
  mode_ = mode;
  updateIndicator();
}

void ProgressOverlay::setLabelText(std::string text) {
  label_->setText(std::move(text));
  relayout();
}

void ProgressOverlay::setCustomView(std::shared_ptr<View> view) {
  customView_ = std::move(view);
  updateIndicator();
}

void ProgressOverlay::setYOffset(double offset) {
  yOffset_ = offset;
  relayout();
}

void ProgressOverlay::updateIndicator() {
  // The old indicator leaves the box before a new one is chosen. In Text mode nothing replaces it,
  // so the box holds only the label.
  if (indicator_) indicator_->removeFromSuperview();
  indicator_.reset();
  if (mode_ == Mode::Indeterminate) {
    auto spinner = ActivityIndicatorView::create(ActivityIndicatorStyle::WhiteLarge);
    spinner->startAnimating();
    indicator_ = spinner;
  } else if (mode_ == Mode::CustomView) {
    indicator_ = customView_;
  }
  if (indicator_) box_->addSubview(indicator_);
  relayout();
}

void ProgressOverlay::relayout() {
  // Lays out now rather than at the next pass, so boxFrame() and the label frame are current as
  // soon as a setter returns.
  setNeedsLayout();
  layoutIfNeeded();
}

void ProgressOverlay::layoutSubviews() {
  View::layoutSubviews();
  const Rect b = bounds();
  // Text may use the overlay width less four margins; a 320-wide overlay allows 240.
  const double maxWidth = std::max(0.0, b.width() - 4 * kMargin);
  Size text = label_->text().empty() ? Size{} : label_->sizeThatFits({maxWidth, b.height()});
  text.width = std::min(text.width, maxWidth);
  const Size indicator = indicator_ ? indicator_->frame().size : Size{};
  // Example: a 37x37 indicator and no text gives 77 by 77, which the minimum then raises to 80 by
  // 80.
  double width = std::max(text.width, indicator.width) + 2 * kMargin;
  double height = indicator.height + text.height + 2 * kMargin;
  // The spacing goes between indicator and label only when both take height.
  if (indicator.height > 0 && text.height > 0) height += kSpacing;
  width = std::max(width, kMinSide);
  height = std::max(height, kMinSide);
  // Square when the content allows, as the box looks best that way.
  if (width < height) width = height;
  box_->setFrame(Rect(b.midX() - width / 2, b.midY() - height / 2 + yOffset_, width, height));
  const double contentHeight =
      indicator.height + text.height + (indicator.height > 0 && text.height > 0 ? kSpacing : 0);
  // Centres the indicator and label stack vertically in the box. The label is still placed when
  // its text is empty, at zero size.
  double y = (height - contentHeight) / 2;
  if (indicator_) {
    indicator_->setFrame(Rect((width - indicator.width) / 2, y, indicator.width, indicator.height));
    y += indicator.height + kSpacing;
  }
  label_->setFrame(Rect((width - text.width) / 2, y, text.width, text.height));
}

void ProgressOverlay::show(bool animated) {
  // Cancels any delayed hide, so a hide scheduled earlier cannot hide the overlay after this show.
  pendingHide_.cancel();
  showing_ = true;
  setHidden(false);
  if (animated) {
    setAlpha(0);
    View::animate(fadeSeconds, [this] { setAlpha(1); });
  } else {
    setAlpha(1);
  }
}

void ProgressOverlay::hide(bool animated) {
  pendingHide_.cancel();
  // Calling hide on an overlay that is not shown does nothing else, though a pending delayed hide
  // was still cancelled above.
  if (!showing_) return;
  showing_ = false;
  // The completion holds only a weak reference, so an overlay freed during the fade is left alone.
  std::weak_ptr<View> weak = weak_from_this();
  auto done = [weak](bool) {
    auto self = std::static_pointer_cast<ProgressOverlay>(weak.lock());
    // A show during the fade keeps the overlay.
    if (!self || self->showing_) return;
    if (self->removeOnHide_) {
      self->removeFromSuperview();
    } else {
      self->setHidden(true);  // a hidden overlay must not keep swallowing touches
    }
  };
  if (animated) {
    View::animate(
        fadeSeconds, [this] { setAlpha(0); }, done);
  } else {
    setAlpha(0);
    done(true);
  }
}

// Runs the one-argument hide once the delay ends, so its showing_ check applies at that time, not
// now.
void ProgressOverlay::hide(bool animated, double delay) {
  pendingHide_ =
      DelayedCall(delay, weakly(this, [animated](ProgressOverlay& self) { self.hide(animated); }));
}

}  // namespace kit
