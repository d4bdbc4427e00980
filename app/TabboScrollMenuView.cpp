/*
 * Draws a row of tappable titles for the paging container. setItemTitleArray creates one label per
 * title, each tagged with its index, plus a 2-point indicator. layoutSubviews lines the labels up
 * and either centres the strip or lets it scroll. The container drives the title colours through
 * setItemTextColor and the indicator through setIndicatorViewFrameWithRatio. A tap reads the
 * label's tag and passes it to the delegate. Colour and font setters also update any labels and
 * indicator that already exist.
 */
#include "app/TabboScrollMenuView.h"

#include "kit/foundation/Weakly.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TapGestureRecognizer.h"

namespace mirthly {

// The strip is created here but only added as a subview by create, so a menu built with the
// constructor alone shows no titles.
TabboScrollMenuView::TabboScrollMenuView(const kit::Rect& frame) : kit::View(frame) {
  setBackgroundColor(viewbackgroudColor_);
  scrollView_ = kit::ScrollView::create({0, 0, frame.width(), frame.height()});
  scrollView_->setShowsHorizontalScrollIndicator(false);
}

std::shared_ptr<TabboScrollMenuView> TabboScrollMenuView::create(const kit::Rect& frame) {
  auto menu = std::make_shared<TabboScrollMenuView>(frame);
  menu->addSubview(menu->scrollView_);
  return menu;
}

// For example, a 375-point-wide screen gives 75-point items, whatever the menu's own width.
double TabboScrollMenuView::itemWidth() { return kit::Screen::main().bounds().width() / 5; }

void TabboScrollMenuView::setViewbackgroudColor(std::optional<kit::Color> color) {
  if (!color) return;
  viewbackgroudColor_ = *color;
  setBackgroundColor(*color);
}

void TabboScrollMenuView::setItemfont(std::optional<kit::Font> font) {
  if (!font) return;
  itemfont_ = *font;
  for (const auto& label : itemViewArray_) label->setFont(*font);
}

void TabboScrollMenuView::setItemTitleColor(std::optional<kit::Color> color) {
  if (!color) return;
  itemTitleColor_ = *color;
  for (const auto& label : itemViewArray_) label->setTextColor(*color);
}

void TabboScrollMenuView::setItemIndicatorColor(std::optional<kit::Color> color) {
  if (!color) return;
  itemIndicatorColor_ = color;
  if (indicatorView_) indicatorView_->setBackgroundColor(*color);
}

void TabboScrollMenuView::setItemTitleArray(const std::vector<std::string>& titles) {
  // The first call always builds, even for an empty list; later calls with the same titles do
  // nothing.
  if (hasTitles_ && titles == itemTitleArray_) return;
  hasTitles_ = true;
  itemTitleArray_ = titles;
  const double w = itemWidth();
  std::vector<std::shared_ptr<kit::Label>> labels;
  for (size_t i = 0; i < titles.size(); ++i) {
    auto label = kit::Label::create({0, 0, w, frame().height()});
    scrollView_->addSubview(label);
    // The tag is the title's index; itemViewTapAction reports it to the delegate.
    label->setTag(static_cast<int>(i));
    label->setText(titles[i]);
    label->setUserInteractionEnabled(true);
    label->setBackgroundColor(kit::Color::clear());
    label->setTextAlignment(kit::TextAlignment::Center);
    label->setFont(itemfont_);
    label->setTextColor(itemTitleColor_);
    auto tap = kit::TapGestureRecognizer::create();
    tap->addTarget(kit::weakly(this, [](TabboScrollMenuView& self, kit::GestureRecognizer& r) {
      self.itemViewTapAction(r);
    }));
    label->addGestureRecognizer(tap);
    labels.push_back(label);
  }
  itemViewArray_ = std::move(labels);
  // The indicator starts under the first title, at the strip's bottom edge.
  indicatorView_ = kit::View::create({0, scrollView_->frame().height() - 2, w, 2});
  // With no indicator colour set, the bar is clear and so unseen.
  indicatorView_->setBackgroundColor(itemIndicatorColor_.value_or(kit::Color::clear()));
  scrollView_->addSubview(indicatorView_);
  setNeedsLayout();
}

void TabboScrollMenuView::layoutSubviews() {
  kit::View::layoutSubviews();
  const double w = itemWidth();
  const kit::Rect strip = scrollView_->frame();
  double x = 0;
  for (const auto& label : itemViewArray_) {
    label->setFrame({x, 0, w, strip.height()});
    x += w;
  }
  scrollView_->setContentSize({x, strip.height()});
  const double width = frame().width();
  // When the titles are narrower than the menu, the strip shrinks and is centred. For example, 3
  // titles of 75 points in a 375-point menu give a 225-point strip at x = 75.
  if (width > x) {
    scrollView_->setFrame({(width - x) / 2, strip.y(), x, strip.height()});
  } else {
    // Otherwise the strip fills the menu's width and scrolls over its wider content.
    scrollView_->setFrame({0, strip.y(), width, strip.height()});
  }
}

void TabboScrollMenuView::setItemTextColor(std::optional<kit::Color> color,
                                           std::optional<kit::Color> selectedColor,
                                           long currentIndex) {
  if (color) itemTitleColor_ = *color;
  if (selectedColor) itemSelectedTitleColor_ = *selectedColor;
  for (size_t i = 0; i < itemViewArray_.size(); ++i) {
    const auto& label = itemViewArray_[i];
    if (static_cast<long>(i) != currentIndex) {
      label->setTextColor(itemTitleColor_);
      continue;
    }
    // The current title fades in each time a page is selected.
    label->setAlpha(0);
    const kit::Color selected = itemSelectedTitleColor_;
    kit::View::animate(
        0.75,
        [&label, selected] {
          label->setAlpha(1);
          label->setTextColor(selected);
        },
        {}, 0, kit::AnimationOptionCurveLinear | kit::AnimationOptionAllowUserInteraction);
  }
}

void TabboScrollMenuView::setIndicatorViewFrameWithRatio(double ratio, bool isNextItem,
                                                         long toIndex) {
  if (!indicatorView_) return;
  const double w = itemWidth();
  // Going forward, the bar moves right from toIndex by ratio; going back, it sits ratio short of
  // toIndex + 1. For example, with w = 75: forward 0.2 from 1 gives 90, and back 0.2 to 0 gives
  // 60.
  const double x = (isNextItem ? w * ratio : (1 - ratio) * w) + toIndex * w;
  // A position outside the content leaves the indicator where it was.
  if (x < 0 || x > scrollView_->contentSize().width - w) return;
  indicatorView_->setFrame({x, scrollView_->frame().height() - 2, w, 2});
}

void TabboScrollMenuView::setShadowView() {
  // Any state other than 0 draws no line.
  if (showViewState_ != 0) return;
  const kit::Rect f = frame();
  auto line = kit::View::create({0, f.height() - 0.5, f.width(), 0.5});
  line->setTag(kShadowLineTag);
  line->setBackgroundColor(kit::Color::lightGray());
  addSubview(line);
}

void TabboScrollMenuView::itemViewTapAction(kit::GestureRecognizer& recognizer) {
  auto label = recognizer.view();
  if (!label) return;
  if (auto d = delegate()) d->scrollMenuViewSelectedIndex(label->tag());
}

}  // namespace mirthly
