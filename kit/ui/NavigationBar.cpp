/*
 * A bar view that shows one NavigationItem. rebuild replaces the bar's subviews with the title
 * label or the item's title view, the items' custom views and, if wanted, a back button.
 * layoutSubviews places the left items from the left edge and the right items from the right edge,
 * then centres the title in the room left between them. draw paints the background and the bottom
 * hairline. Colours and title attributes fall back to a shared appearance that a shared-state
 * reset returns to defaults, and the item's change handler triggers rebuild.
 */
#include "kit/ui/NavigationBar.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "kit/foundation/SharedState.h"
#include "kit/foundation/Weakly.h"
#include "kit/ui/Button.h"
#include "kit/ui/GraphicsContext.h"

namespace kit {

NavigationBarAppearance& NavigationBar::appearance() {
  // Shared by every bar; the reset assigns a default-constructed appearance.
  static NavigationBarAppearance a;
  [[maybe_unused]] static const bool registered =
      SharedState::registerReset("NavigationBar::appearance", [] { a = {}; });
  return a;
}

NavigationBar::NavigationBar(const Rect& frame)
    : View(frame), titleLabel_(std::make_shared<Label>()) {
  titleLabel_->setTextAlignment(TextAlignment::Center);
  setAutoresizingMask(AutoresizingFlexibleWidth);
}

std::optional<Color> NavigationBar::barTintColor() const {
  // The bar's own value wins; otherwise the appearance's, which may also be empty.
  return barTint_ ? barTint_ : appearance().barTintColor;
}

void NavigationBar::setBarTintColor(std::optional<Color> color) {
  barTint_ = color;
  setNeedsDisplay();
}

std::optional<Color> NavigationBar::tintColor() const {
  return tint_ ? tint_ : appearance().tintColor;
}

void NavigationBar::setTintColor(std::optional<Color> color) {
  tint_ = color;
  setNeedsLayout();
}

BarTextAttributes NavigationBar::titleTextAttributes() const {
  return titleAttributes_ ? *titleAttributes_ : appearance().titleTextAttributes;
}

void NavigationBar::setTitleTextAttributes(BarTextAttributes attributes) {
  titleAttributes_ = std::move(attributes);
  setNeedsLayout();
}

void NavigationBar::setTranslucent(bool translucent) {
  // An opaque bar pushes the content below it: the container lays the screens out again.
  if (translucent != translucent_) {
    if (auto container = superview()) container->setNeedsLayout();
  }
  translucent_ = translucent;
  setNeedsDisplay();
}

void NavigationBar::setBackgroundImage(ImagePtr image) {
  backgroundImage_ = std::move(image);
  setNeedsDisplay();
}

void NavigationBar::setShadowImage(ImagePtr image) {
  // The flag is set even for a null image, which removes the default hairline and draws no shadow.
  customShadow_ = true;
  shadowImage_ = std::move(image);
  setNeedsDisplay();
}

void NavigationBar::setItem(std::shared_ptr<NavigationItem> item, std::function<void()> onBack) {
  // Detaches the old item so its changes no longer rebuild this bar.
  if (item_) item_->setChangeHandler(nullptr);
  item_ = std::move(item);
  onBack_ = std::move(onBack);
  if (item_) {
    item_->setChangeHandler(weakly(this, [](NavigationBar& bar) { bar.rebuild(); }));
  }
  rebuild();
}

void NavigationBar::refresh() { rebuild(); }

void NavigationBar::rebuild() {
  // Only views still parented to this bar are removed; any that were moved elsewhere are left
  // alone.
  for (const auto& v : itemViews_) {
    if (v->superview().get() == this) v->removeFromSuperview();
  }
  itemViews_.clear();
  if (titleLabel_->superview()) titleLabel_->removeFromSuperview();
  if (!item_) return;
  if (item_->titleView()) {
    itemViews_.push_back(item_->titleView());
    addSubview(item_->titleView());
  } else {
    addSubview(titleLabel_);
  }
  // Custom views join in order: title, left items, right items. Items without a custom view add
  // nothing here.
  for (const auto* list : {&item_->leftBarButtonItems(), &item_->rightBarButtonItems()}) {
    for (const auto& bi : *list) {
      if (bi && bi->customView()) {
        itemViews_.push_back(bi->customView());
        addSubview(bi->customView());
      }
    }
  }
  // A back button appears only when there are no left items, the item does not hide it and a back
  // handler exists. It is created once and reused.
  if (item_->leftBarButtonItems().empty() && !item_->hidesBackButton() && onBack_) {
    if (!backButton_) {
      backButton_ = Button::create(ButtonType::System, {0, 0, 44, 44});
      backButton_->setTitle("\u2039");
      backButton_->titleLabel()->setFont(Font::systemFont(34));
      backButton_->addTarget(weakly(this,
                                    [](NavigationBar& bar, Control&) {
                                      if (bar.onBack_) bar.onBack_();
                                    }),
                             ControlEventTouchUpInside);
    }
    // The tint is applied only when one is set; otherwise the button keeps whatever title colour
    // it had.
    if (auto tint = tintColor()) backButton_->setTitleColor(*tint);
    itemViews_.push_back(backButton_);
    addSubview(backButton_);
  }
  setNeedsLayout();
}

void NavigationBar::layoutSubviews() {
  Rect b = bounds();
  BarTextAttributes attrs = titleTextAttributes();
  // Fonts and colours are set before the item check, so the label is styled even with no item.
  titleLabel_->setFont(attrs.font.value_or(Font::boldSystemFont(17)));
  titleLabel_->setTextColor(attrs.color.value_or(Color::black()));
  if (!item_) return;

  double left = itemMargin;
  auto place = [&](const std::shared_ptr<View>& v, double x) {
    Rect f = v->frame();
    v->setFrame({x, (b.height() - f.height()) / 2, f.width(), f.height()});
  };
  // The back button counts only while it is a subview, that is, when the last rebuild added it.
  bool defaultBack = backButton_ && backButton_->superview().get() == this;
  if (defaultBack) {
    // Placed 8 points further left than the margin.
    place(backButton_, left - 8);
    left += backButton_->frame().width();
  }
  for (const auto& bi : item_->leftBarButtonItems()) {
    if (!bi) continue;
    // A fixed space advances by its width with no spacing; custom views add itemSpacing after
    // themselves.
    if (bi->isFixedSpace()) {
      left += bi->width();
    } else if (bi->customView()) {
      place(bi->customView(), left);
      left += bi->customView()->frame().width() + itemSpacing;
    }
  }
  // The right items advance leftward from the right margin, mirroring the left side.
  double right = b.width() - itemMargin;
  for (const auto& bi : item_->rightBarButtonItems()) {
    if (!bi) continue;
    if (bi->isFixedSpace()) {
      right -= bi->width();
    } else if (bi->customView()) {
      double w = bi->customView()->frame().width();
      place(bi->customView(), right - w);
      right -= w + itemSpacing;
    }
  }
  if (auto tv = item_->titleView()) {
    Rect f = tv->frame();
    tv->setFrame(
        {(b.width() - f.width()) / 2, (b.height() - f.height()) / 2, f.width(), f.height()});
  } else {
    titleLabel_->setText(item_->title());
    Size s = titleLabel_->sizeThatFits({b.width(), b.height()});
    // Centred on the bar, narrowed only where the items would overlap it.
    double room = std::max(0.0, std::min(b.width() / 2 - left, right - b.width() / 2)) * 2;
    double w = std::min(s.width, std::max(room, 0.0));
    titleLabel_->setFrame({(b.width() - w) / 2, (b.height() - s.height) / 2, w, s.height});
  }
}

void NavigationBar::draw(GraphicsContext& context, const Rect&) {
  Rect b = bounds();
  // The background reaches up under the status bar.
  Rect background{b.x(), b.y() - frame().y(), b.width(), b.height() + frame().y()};
  // An image with zero pixel width counts as absent.
  if (backgroundImage_ && backgroundImage_->pixelWidth() > 0) {
    context.drawImage(*backgroundImage_, background);
  } else {
    Color fill = barTintColor().value_or(Color::fromWhite(0.97));
    // A translucent bar keeps 85% of the fill's alpha.
    if (translucent_) fill = fill.withAlpha(fill.alpha * 0.85);
    context.setFillColor(fill);
    context.fillRect(background);
  }
  if (!customShadow_) {
    // The default hairline is 0.5 high, just below the bar, in black at 30% alpha.
    context.setFillColor(Color::fromWhite(0, 0.3));
    context.fillRect({b.x(), b.maxY(), b.width(), 0.5});
  } else if (shadowImage_ && shadowImage_->pixelWidth() > 0) {
    context.drawImage(*shadowImage_, {b.x(), b.maxY(), b.width(), shadowImage_->size().height});
  }
}

void NavigationBar::dumpProperties(Json& entry) const {
  // An empty title is recorded when there is no item.
  entry["title"] = item_ ? item_->title() : std::string();
}

}  // namespace kit
