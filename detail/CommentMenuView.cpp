/*
 * Builds and runs the popup menu for one comment row. The menu view spans the whole screen with a
 * clear background, and its tap recognizer treats any tap off the panel as a dismissal. The panel
 * sits at `originalPoint_` and holds the two buttons. Reply, report and a backdrop tap all end in
 * `closed()`, which sets `dismissing_`, tells the delegate and fades the panel before removing the
 * view. `create()` is the path that runs `build()`; the constructor alone leaves the menu without
 * a panel.
 */
#include "detail/CommentMenuView.h"

#include "common/PopupHost.h"
#include "common/Theme.h"
#include "kit/foundation/Weakly.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NamedImage.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TapGestureRecognizer.h"

namespace mirthly {

std::shared_ptr<CommentMenuView> CommentMenuView::create(kit::Point originalPoint) {
  auto menu = std::make_shared<CommentMenuView>(originalPoint);
  menu->build();
  return menu;
}

// Taking the main screen's bounds lets the backdrop recognizer receive taps anywhere outside the
// panel.
CommentMenuView::CommentMenuView(kit::Point originalPoint)
    : kit::View(kit::Screen::main().bounds()), originalPoint_(originalPoint) {
  setBackgroundColor(kit::Color::clear());
}

void CommentMenuView::build() {
  auto tap = kit::TapGestureRecognizer::create();
  tap->addTarget(
      kit::weakly(this, [](CommentMenuView& self, kit::GestureRecognizer&) { self.dismiss(); }));
  addGestureRecognizer(tap);

  panel_ = kit::View::create({originalPoint_.x, originalPoint_.y, kPanelWidth, 30});
  panel_->layer()->setCornerRadius(3);
  panel_->setClipsToBounds(true);
  addSubview(panel_);

  // The x positions add up to the panel width: reply at 0 (64 wide), the divider at 64 (0.5 wide),
  // report at 64.5 (64 wide), which makes 128.5, the same as `kPanelWidth`.
  auto makeButton = [this](const char* title, const char* image, double x) {
    auto button = kit::Button::create(kit::ButtonType::Custom, {x, 0, 64, 30});
    button->setBackgroundColor(kit::Color::black().withAlpha(0.7));
    button->setTitle(title, kit::ControlStateNormal);
    button->setTitleColor(kit::Color::white(), kit::ControlStateNormal);
    button->titleLabel()->setFont(kit::Font::systemFont(12));
    button->setImage(kit::namedImage(image), kit::ControlStateNormal);
    button->setImageEdgeInsets({0, -5, 0, 0});
    button->setTitleEdgeInsets({0, 0, 0, -5});
    panel_->addSubview(button);
    return button;
  };
  auto replyButton = makeButton("评论", "reply", 0);
  replyButton->setTitleColor(Theme::color(), kit::ControlStateSelected);
  replyButton->addTarget(
      kit::weakly(this, [](CommentMenuView& self, kit::Control&) { self.reply(); }),
      kit::ControlEventTouchUpInside);
  auto line = kit::ImageView::create();
  line->setFrame({64, 0, 0.5, 30});
  line->setBackgroundColor(kit::Color::black());
  panel_->addSubview(line);
  auto reportButton = makeButton("举报", "complaint", 64.5);
  reportButton->setTitleColor(kit::Color::gray(), kit::ControlStateHighlighted);
  reportButton->addTarget(
      kit::weakly(this, [](CommentMenuView& self, kit::Control&) { self.report(); }),
      kit::ControlEventTouchUpInside);
}

void CommentMenuView::showInWindow(const std::shared_ptr<kit::View>& view) {
  PopupHost::show(shared_from_this(), view);
}

// Once a close has begun, a further tap during the 0.25 s fade would otherwise call the delegate
// again and start a second fade.
void CommentMenuView::reply() {
  if (dismissing_) return;
  if (auto delegate = delegate_.lock()) delegate->replyCommment();
  closed(true);
}

void CommentMenuView::report() {
  if (dismissing_) return;
  if (auto delegate = delegate_.lock()) delegate->reportCommment();
  closed(false);
}

void CommentMenuView::dismiss() {
  if (dismissing_) return;
  closed(false);
}

// The delegate is told before the fade starts. The captured `self` keeps the menu alive until the
// completion block removes it from its superview. Only `reply()` passes true.
void CommentMenuView::closed(bool replied) {
  dismissing_ = true;
  if (auto delegate = delegate_.lock()) delegate->commentMenuDidClose(replied);
  auto self = std::static_pointer_cast<CommentMenuView>(shared_from_this());
  kit::View::animate(
      kFadeSeconds, [self] { self->panel_->setAlpha(0); },
      [self](bool) { self->removeFromSuperview(); });
}

}  // namespace mirthly
