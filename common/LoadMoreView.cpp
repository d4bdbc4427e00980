/*
 * The footer shows either its label or three dots. Loading removes the label and adds pulsing
 * dots; idle removes every subview and puts the label back. Any other state is only stored.
 */
#include "common/LoadMoreView.h"

#include "common/RefreshDot.h"

namespace mirthly {

LoadMoreView::LoadMoreView(const kit::Rect& frame) : kit::View(frame) {
  setBackgroundColor(kit::Color::clear());
  // The 20-point label is centred vertically: in the 36-point footer, y = 8.
  statusLab_ = kit::Label::create({0, (frame.height() - 20) / 2, frame.width(), 20});
  statusLab_->setFont(kit::Font::boldSystemFont(13));
  statusLab_->setTextColor(kit::Color::fromRGB(141, 161, 175));
  statusLab_->setBackgroundColor(kit::Color::clear());
  statusLab_->setTextAlignment(kit::TextAlignment::Center);
  statusLab_->setAutoresizingMask(kit::AutoresizingFlexibleWidth);
}

std::shared_ptr<LoadMoreView> LoadMoreView::create(const kit::Rect& frame) {
  return std::make_shared<LoadMoreView>(frame);
}

void LoadMoreView::setTips(const std::string& tips) { statusLab_->setText(tips); }

void LoadMoreView::setState(int state) {
  state_ = state;
  if (state == 1) {
    // With the all-comments text shown, loading changes only the stored state.
    if (statusLab_->text() == kAllCommentsShown) return;
    statusLab_->removeFromSuperview();
    startAnimating();
  } else if (state == 0) {
    stopAnimating();
    addSubview(statusLab_);
  }
}

void LoadMoreView::startAnimating() {
  for (int i = 0; i < 3; ++i) {
    auto dot = RefreshDot::make(kit::Color::gray(), i, 15);
    addSubview(dot);
    // Start delays of 0, 0.2 and 0.4 seconds make the dots pulse in turn.
    RefreshDot::pulse(*dot, 0.2 * i, 1.8);
  }
}

void LoadMoreView::stopAnimating() {
  // The loop runs over a copy because removing views changes subviews(). The label goes too, and
  // setState adds it back.
  for (const auto& view : std::vector<std::shared_ptr<kit::View>>(subviews())) {
    view->removeFromSuperview();
  }
}

}  // namespace mirthly
