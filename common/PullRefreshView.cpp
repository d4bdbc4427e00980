/*
 * Drives the three-dot pull-to-refresh indicator and the caption that slides in when a refresh
 * ends. setDownOffset moves the dots as the list is pulled, and setState handles release (1),
 * refresh start (2) and end (3). endRefreshWithTips and then slideCaptionBack chain two
 * animations. refreshing_ blocks offset changes and a second start until the caption is back out
 * of sight. shouldDo_ marks a pull that passed the first band, and isAdd_ tells whether the dots
 * are in the view.
 */
#include "common/PullRefreshView.h"

#include "common/RefreshDot.h"
#include "common/ScreenMetrics.h"
#include "kit/foundation/Weakly.h"
#include "kit/ui/Screen.h"

namespace mirthly {

namespace {
// Where the caption rests out of sight, and where it shows.
kit::Rect captionHidden() { return {0, -30, ScreenMetrics::width(), 36}; }
kit::Rect captionShown() { return {0, 6, ScreenMetrics::width(), 36}; }
}  // namespace

PullRefreshView::PullRefreshView(const kit::Rect& frame) : kit::View(frame) {
  capionLabel_ = kit::Label::create(captionHidden());
  capionLabel_->setBackgroundColor(kit::Color::white());
  capionLabel_->setTextColor(kit::Color::orange());
  capionLabel_->setTextAlignment(kit::TextAlignment::Center);
  capionLabel_->setFont(kit::Font::systemFont(14));
}

std::shared_ptr<PullRefreshView> PullRefreshView::create(const kit::Rect& frame) {
  return std::make_shared<PullRefreshView>(frame);
}

void PullRefreshView::setCircleTop(const std::shared_ptr<kit::View>& circle, double y) {
  if (!circle) return;
  kit::Rect frame = circle->frame();
  frame.origin.y = y;
  circle->setFrame(frame);
}

void PullRefreshView::showCircles() {
  // A rising diagonal: the first dot lowest.
  circles_.clear();
  fcircle_ = RefreshDot::make(kit::Color::orange(), 0, 22);
  scircle_ = RefreshDot::make(kit::Color::orange(), 1, 11);
  tcircle_ = RefreshDot::make(kit::Color::orange(), 2, 0);
  for (const auto& dot : {fcircle_, scircle_, tcircle_}) {
    addSubview(dot);
    circles_.push_back(dot);
  }
  isAdd_ = true;
}

void PullRefreshView::setDownOffset(double d) {
  if (refreshing_) return;
  // A pull must first pass through 1–27 to arm shouldDo_ and add the dots; offsets above 27 up to
  // 28 change nothing.
  if (d > 0 && d <= 27) {
    shouldDo_ = true;
    if (!isAdd_) showCircles();
  } else if (d > 28 && d <= 44) {
    // At d = 36 the second dot sits at 11 + 8 × 11 / 16 = 16.5, reaching 22 as d nears 44.
    if (shouldDo_) setCircleTop(scircle_, 11 + (d - 28) * 11 / 16);
  } else if (d > 44 && d <= 60) {
    if (shouldDo_) {
      setCircleTop(scircle_, 22);
      // The third dot goes from 0 at d = 44 to 22 at d = 60, so all dots end level.
      setCircleTop(tcircle_, (d - 44) * 22 / 16);
    }
  }
}

void PullRefreshView::setState(int state) {
  state_ = state;
  switch (state) {
    case 1:
      if (!refreshing_ && shouldDo_) {
        kit::View::animate(0.25, [this] {
          setCircleTop(scircle_, 22);
          setCircleTop(tcircle_, 22);
        });
      }
      break;
    case 2:
      // A second state 2 during a refresh does nothing, so the pulse never starts twice.
      if (refreshing_) break;
      if (isAdd_) {
        setCircleTop(scircle_, 22);
        setCircleTop(tcircle_, 22);
      } else {
        showCircles();
        kit::View::animate(
            0.25,
            [this] {
              setCircleTop(scircle_, 22);
              setCircleTop(tcircle_, 22);
            },
            {}, 0.2, kit::AnimationOptionAllowUserInteraction);
      }
      refreshing_ = true;
      shouldDo_ = false;
      startAnimating();
      break;
    case 3:
      // endRefreshWithTips ignores its argument; the caption shows whatever setTips last set.
      endRefreshWithTips(capionLabel_->text());
      break;
    default:
      break;
  }
}

void PullRefreshView::setTips(const std::string& tips) { capionLabel_->setText(tips); }

void PullRefreshView::endRefreshWithTips(const std::string& /*tips*/) {
  if (!refreshing_) return;
  stopAnimating();
  addSubview(capionLabel_);
  // The completions run whether or not the slide was cut short, so `refreshing` always comes
  // back to NO and the next refresh can start.
  kit::View::animate(
      0.25, [this] { capionLabel_->setFrame(captionShown()); },
      kit::weakly(this, [](PullRefreshView& self, bool) { self.slideCaptionBack(); }));
}

void PullRefreshView::slideCaptionBack() {
  kit::View::animate(
      0.25, [this] { capionLabel_->setFrame(captionHidden()); },
      kit::weakly(this,
                  [](PullRefreshView& self, bool) {
                    self.capionLabel_->removeFromSuperview();
                    self.refreshing_ = false;
                  }),
      0.5, kit::AnimationOptionAllowUserInteraction);
}

void PullRefreshView::startAnimating() {
  // Each dot starts a quarter second after the one before: delays 0, 0.25 and 0.5.
  for (size_t i = 0; i < circles_.size(); ++i) RefreshDot::pulse(*circles_[i], 0.25 * i, 1.5);
}

void PullRefreshView::stopAnimating() { removeCircles(); }

void PullRefreshView::removeCircles() {
  for (const auto& dot : circles_) dot->removeFromSuperview();
  // Clearing isAdd_ lets the next pull or state 2 make new dots; circles_ keeps the removed ones
  // until showCircles clears it.
  isAdd_ = false;
}

}  // namespace mirthly
