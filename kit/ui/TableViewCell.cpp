/*
 * Builds and lays out one table row. The constructor sizes the cell and makes its content view,
 * but the content view can only join the cell once a shared_ptr owns it, so attachParts retries
 * from create, contentView(), didMoveToSuperview and layoutSubviews. Selection and highlight share
 * one grey background view, made on first use and kept at the bottom of the subviews. The
 * disclosure chevron and the separator hairline are also views that are made once, then removed
 * and re-added as they are toggled. layoutSubviews derives every part's frame from the bounds, the
 * screen scale and these constants.
 */
#include "kit/ui/TableViewCell.h"

#include <algorithm>

#include "kit/ui/GraphicsContext.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"

namespace kit {

namespace {

// The cell's size until its owner gives it a frame.
constexpr double kDefaultWidth = 320;
constexpr double kDefaultHeight = 44;
// Room the disclosure indicator takes from the content view, and its own size and margin.
constexpr double kAccessoryRoom = 33;
constexpr double kChevronWidth = 8;
constexpr double kChevronHeight = 13;
constexpr double kMargin = 15;

// The grey ">" of a disclosure indicator.
class DisclosureChevron final : public View {
 public:
  DisclosureChevron() : View({0, 0, kChevronWidth, kChevronHeight}) {
    setUserInteractionEnabled(false);
  }
  void draw(GraphicsContext& context, const Rect& rect) override {
    context.setStrokeColor(Color::fromRGB(199, 199, 204));
    context.setLineWidth(2);
    context.setLineCap(LineCap::Round);
    context.setLineJoin(LineJoin::Round);
    context.beginPath();
    // The stroke runs from (1,1) to the right edge at mid height and back to (1, height-1); for
    // 8x13 that is (6.5,6.5) then (1,12), insets that keep the 2-wide round stroke inside the
    // view.
    context.moveTo({1, 1});
    context.addLineTo({rect.width() - 1.5, rect.height() / 2});
    context.addLineTo({1, rect.height() - 1});
    context.strokePath();
  }
};

}  // namespace

// The content view cannot be inserted here because no shared_ptr owns the cell yet; attachParts
// does it later.
TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View({0, 0, kDefaultWidth, kDefaultHeight}),
      style_(style),
      reuseIdentifier_(std::move(reuseIdentifier)),
      contentView_(View::create({0, 0, kDefaultWidth, kDefaultHeight})) {
  setBackgroundColor(Color::white());
  contentView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
}

TableViewCell::~TableViewCell() = default;

std::shared_ptr<TableViewCell> TableViewCell::create(TableViewCellStyle style,
                                                     const std::string& reuseIdentifier) {
  auto cell = std::make_shared<TableViewCell>(style, reuseIdentifier);
  // Only now is the cell owned, so its parts can be attached.
  cell->attachParts();
  return cell;
}

void TableViewCell::attachParts() {
  // While no shared_ptr owns the cell, nothing is attached; each later caller retries.
  if (weak_from_this().expired()) return;
  if (contentView_->superview().get() != this) {
    // Above the selected background, below the accessory and the separator.
    size_t index = 0;
    // Index 1 keeps the content view just above a selected background already in the cell; the min
    // clamps to the subview count, so an empty cell inserts at 0.
    if (selectedBackgroundView_ && selectedBackgroundView_->superview().get() == this) index = 1;
    insertSubview(contentView_, std::min(index, subviews().size()));
  }
}

const std::shared_ptr<View>& TableViewCell::contentView() {
  attachParts();
  return contentView_;
}

void TableViewCell::didMoveToSuperview() {
  View::didMoveToSuperview();
  attachParts();
}

void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle style) {
  selectionStyle_ = style;
  updateSelectionBackground();
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type) {
  // An unchanged type returns early, so the chevron is never added twice.
  if (accessoryType_ == type) return;
  accessoryType_ = type;
  if (type == TableViewCellAccessoryType::DisclosureIndicator) {
    // The chevron is made once and kept while removed, so toggling back reuses it.
    if (!accessoryView_) accessoryView_ = std::make_shared<DisclosureChevron>();
    addSubview(accessoryView_);
  } else if (accessoryView_) {
    accessoryView_->removeFromSuperview();
  }
  setNeedsLayout();
}

std::shared_ptr<Label> TableViewCell::textLabel() {
  if (!textLabel_) {
    textLabel_ = std::make_shared<Label>(Rect{});
    textLabel_->setFont(Font::systemFont(18));
    // Going through contentView() attaches the content view first; the label's frame stays empty
    // until layoutSubviews.
    contentView()->addSubview(textLabel_);
    setNeedsLayout();
  }
  return textLabel_;
}

std::shared_ptr<ImageView> TableViewCell::imageView() {
  if (!imageView_) {
    imageView_ = std::make_shared<ImageView>(Rect{});
    // Index 0 puts the image behind any label already in the content view.
    contentView()->insertSubview(imageView_, 0);
    setNeedsLayout();
  }
  return imageView_;
}

void TableViewCell::setSelected(bool selected, bool /*animated*/) {
  selected_ = selected;
  updateSelectionBackground();
}

void TableViewCell::setHighlighted(bool highlighted, bool /*animated*/) {
  highlighted_ = highlighted;
  updateSelectionBackground();
}

void TableViewCell::updateSelectionBackground() {
  // Blue, Gray and Default all show the same grey; only None hides it.
  const bool show =
      (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None;
  if (show) {
    if (!selectedBackgroundView_) {
      selectedBackgroundView_ = View::create(bounds());
      selectedBackgroundView_->setBackgroundColor(Color::fromRGB(217, 217, 217));
      selectedBackgroundView_->setUserInteractionEnabled(false);
    }
    if (selectedBackgroundView_->superview().get() != this && !weak_from_this().expired()) {
      // Index 0 keeps it under the content view.
      insertSubview(selectedBackgroundView_, 0);
    }
    setNeedsLayout();
  } else if (selectedBackgroundView_) {
    selectedBackgroundView_->removeFromSuperview();
  }
}

void TableViewCell::prepareForReuse() {
  // The setters run only when the state is set, which spares needless relayouts.
  if (selected_) setSelected(false);
  if (highlighted_) setHighlighted(false);
}

void TableViewCell::setSeparator(bool visible, double leftInset, Color color) {
  separatorVisible_ = visible;
  separatorInsetLeft_ = leftInset;
  if (visible) {
    if (!separatorView_) {
      separatorView_ = View::create();
      separatorView_->setUserInteractionEnabled(false);
    }
    separatorView_->setBackgroundColor(color);
    if (separatorView_->superview().get() != this) addSubview(separatorView_);
  } else if (separatorView_) {
    separatorView_->removeFromSuperview();
  }
  setNeedsLayout();
}

void TableViewCell::layoutSubviews() {
  View::layoutSubviews();
  attachParts();
  const Rect b = bounds();
  // One device pixel: scale 2 gives 0.5, and scales below 1 count as 1.
  const double hairline = 1.0 / std::max(1.0, Screen::main().scale());
  const double contentHeight =
      separatorVisible_ ? std::max(0.0, b.height() - hairline) : b.height();
  const bool accessory = accessoryType_ != TableViewCellAccessoryType::None;
  // With an accessory, a 320-wide cell gets 287, and the chevron sits at x = 320-15-8 = 297, y =
  // (43.5-13)/2 = 15.25.
  const double contentWidth = accessory ? std::max(0.0, b.width() - kAccessoryRoom) : b.width();
  contentView_->setFrame({0, 0, contentWidth, contentHeight});
  if (accessory && accessoryView_) {
    accessoryView_->setFrame({b.width() - kMargin - kChevronWidth,
                              (contentHeight - kChevronHeight) / 2, kChevronWidth, kChevronHeight});
  }
  if (selectedBackgroundView_) selectedBackgroundView_->setFrame({0, 0, b.width(), contentHeight});
  if (separatorView_ && separatorVisible_) {
    // The hairline spans from the left inset to the right edge, along the bottom.
    separatorView_->setFrame({separatorInsetLeft_, b.height() - hairline,
                              std::max(0.0, b.width() - separatorInsetLeft_), hairline});
  }
  // The default style: the image at the left margin, the text after it, both centred.
  double textX = kMargin;
  if (imageView_) {
    const Size s = imageView_->sizeThatFits({contentWidth, contentHeight});
    // An image with no size collapses to zero at the margin, and the text stays at x = 15.
    if (s.width > 0 && s.height > 0) {
      imageView_->setFrame({kMargin, (contentHeight - s.height) / 2, s.width, s.height});
      // A 30-wide image moves the text to 15+30+15 = 60.
      textX = kMargin + s.width + kMargin;
    } else {
      imageView_->setFrame({kMargin, 0, 0, 0});
    }
  }
  if (textLabel_) {
    // The text fills up to the right margin: 287-60-15 = 212 in the example above, never below 0.
    textLabel_->setFrame({textX, 0, std::max(0.0, contentWidth - textX - kMargin), contentHeight});
  }
}

}  // namespace kit
