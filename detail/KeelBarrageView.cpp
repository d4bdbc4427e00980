/*
 * Drives the barrage: a repeating timer calls postView(), which takes the comment at next_, builds
 * its bubble and chains three animations (fade in, rise, fade out) whose last step removes the
 * bubble. next_ only grows, so each comment is posted once, even while the shared list grows.
 */
#include "detail/KeelBarrageView.h"

#include <nlohmann/json.hpp>

#include "detail/KeelBarrageItemView.h"
#include "kit/foundation/Timer.h"
#include "kit/foundation/Weakly.h"
#include "kit/ui/Screen.h"

namespace mirthly {

namespace {

// Linear, so bubbles rise at a constant speed; user interaction stays allowed while they move.
constexpr unsigned kOptions =
    kit::AnimationOptionCurveLinear | kit::AnimationOptionAllowUserInteraction;

}  // namespace

std::shared_ptr<KeelBarrageView> KeelBarrageView::create(const kit::Rect& frame) {
  return std::make_shared<KeelBarrageView>(frame);
}

KeelBarrageView::KeelBarrageView(const kit::Rect& frame) : kit::View(frame) {
  setClipsToBounds(true);
}

void KeelBarrageView::start() {
  // A second start() leaves the running timer as it is, so ticks never double.
  if (!dataArray_ || dataArray_->empty() || timer_) return;
  timer_ = kit::Timer::scheduledTimer(
      kInterval, true, kit::weakly(this, [](KeelBarrageView& self) { self.postView(); }));
}

void KeelBarrageView::stop() {
  timer_.reset();
  removeFromSuperview();
}

void KeelBarrageView::postView() {
  if (!dataArray_ || dataArray_->empty()) {
    stop();
    return;
  }
  // Past the end: later comments are posted at later ticks.
  if (next_ >= dataArray_->size()) return;
  const kit::Record comment = (*dataArray_)[next_++];

  const kit::Json* replied = kit::lookup(comment, "propReplyComment");
  std::string text = kit::describe(comment, "Comm_Content");
  std::optional<std::string> name;
  if (replied && replied->is_object()) {
    name = kit::describe(kit::lookup(*replied, "propMemberName"));
    // The reply prefix goes into the text itself; the item view greys the name from offset 3.
    text = "回复 " + *name + " " + text;
  }

  auto bubble = KeelBarrageItemView::create();
  bubble->setAvatarWithImageString(kit::lookup(comment, "propMemberIcon"), text, name);
  const double width = bubble->frame().width();
  const double W = kit::Screen::main().bounds().width();
  // Right-aligned: a 130-wide bubble on a 375-wide screen starts at x 230, y 200.
  bubble->setFrame({W - width - kRightMargin, kStartY, width, KeelBarrageItemView::kHeight});
  bubble->setAlpha(0);
  addSubview(bubble);

  // The completions hold the bubble weakly, so a bubble already taken off with the barrage is not
  // kept alive for them.
  std::weak_ptr<KeelBarrageItemView> weak = bubble;
  kit::View::animate(
      kFadeSeconds, [bubble] { bubble->setAlpha(1); }, {}, 0, kOptions);
  kit::View::animate(
      kRiseSeconds,
      [bubble] {
        kit::Rect frame = bubble->frame();
        frame.origin.y = 0;
        bubble->setFrame(frame);
      },
      [weak](bool) {
        auto risen = weak.lock();
        // Fades out only once the bubble stands at the top; one whose rise ended short stays where
        // it is.
        if (!risen || risen->frame().y() >= 1) return;
        kit::View::animate(
            kFadeSeconds, [risen] { risen->setAlpha(0); },
            [weak](bool) {
              if (auto gone = weak.lock()) gone->removeFromSuperview();
            },
            0, kOptions);
      },
      0, kOptions);
}

}  // namespace mirthly
