/*
 * A drop-down menu covering the whole screen: a clear overlay holding a small grey panel near the
 * top right with a barrage switch and a share item, and a drawn pointer joining the panel to the
 * button above it. create() must be used, since build() adds the panel and hooks up the taps after
 * construction. A choice first acts (the switch saves its state in the user defaults and tells the
 * delegate) and then closes the menu, as does a tap anywhere on the overlay. closing_ turns every
 * later tap into a no-op while the close animation runs.
 */
#include "detail/ZoltMenu.h"

#include "common/MemberSession.h"
#include "common/PopupHost.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/foundation/Weakly.h"
#include "kit/ui/GraphicsContext.h"
#include "kit/ui/NamedImage.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TapGestureRecognizer.h"

namespace mirthly {

namespace {

const kit::Color kPanelColor = kit::Color::fromRGB(80, 80, 80);

std::string itemOf(const std::vector<std::string>& list, size_t index) {
  // A missing entry gives an empty title or image name rather than a read past the list.
  return index < list.size() ? list[index] : std::string();
}

}  // namespace

std::shared_ptr<ZoltMenu> ZoltMenu::create(std::vector<std::string> titles,
                                           std::vector<std::string> images,
                                           std::weak_ptr<ZoltMenuDelegate> delegate) {
  auto menu = std::make_shared<ZoltMenu>(std::move(titles), std::move(images), std::move(delegate));
  menu->build();
  return menu;
}

ZoltMenu::ZoltMenu(std::vector<std::string> titles, std::vector<std::string> images,
                   std::weak_ptr<ZoltMenuDelegate> delegate)
    : kit::View(kit::Screen::main().bounds()),
      titles_(std::move(titles)),
      images_(std::move(images)),
      delegate_(std::move(delegate)) {
  setBackgroundColor(kit::Color::clear());
}

void ZoltMenu::build() {
  const double W = frame().width();
  auto tap = kit::TapGestureRecognizer::create();
  tap->addTarget(
      kit::weakly(this, [](ZoltMenu& self, kit::GestureRecognizer&) { self.tappedCancel(); }));
  addGestureRecognizer(tap);

  bgView_ = kit::ImageView::create();
  // 115 from the right edge and 74 down, just under the pointer drawn in draw().
  bgView_->setFrame({W - 115, 74, kPanelWidth, kPanelHeight});
  bgView_->layer()->setCornerRadius(3);
  bgView_->setClipsToBounds(true);
  bgView_->setBackgroundColor(kPanelColor);
  bgView_->setUserInteractionEnabled(true);
  addSubview(bgView_);

  auto makeItem = [this](size_t index, double y) {
    auto button = kit::Button::create(kit::ButtonType::Custom, {0, y, kPanelWidth, 44});
    // The tag is the item's index in the titles and images.
    button->setTag(static_cast<int>(index));
    button->setTitle(itemOf(titles_, index), kit::ControlStateNormal);
    button->setTitleColor(kit::Color::white(), kit::ControlStateNormal);
    button->setTitleColor(kit::Color::gray(), kit::ControlStateHighlighted);
    button->titleLabel()->setFont(kit::Font::systemFont(15));
    button->setImage(kit::namedImage(itemOf(images_, index)), kit::ControlStateNormal);
    button->setImageEdgeInsets({0, -5, 0, 0});
    button->setTitleEdgeInsets({0, 0, 0, -5});
    bgView_->addSubview(button);
    return button;
  };

  auto barrage = makeItem(0, 0);
  barrage->setImage(kit::namedImage(kOpenImage), kit::ControlStateSelected);
  // Opens with the saved barrage setting, so the switch shows the state the screen uses.
  barrage->setSelected(kit::UserDefaults::standard().boolForKey(MemberSession::kBarrage));
  barrage->addTarget(kit::weakly(this,
                                 [](ZoltMenu& self, kit::Control& sender) {
                                   self.controlBarrage(static_cast<kit::Button&>(sender));
                                 }),
                     kit::ControlEventTouchUpInside);

  // A one-point line at y 44; the share item starts at 45, just under it.
  auto separator = kit::View::create({0, 44, kPanelWidth, 1});
  separator->setBackgroundColor(kit::Color::darkGray());
  bgView_->addSubview(separator);

  auto shareItem = makeItem(1, 45);
  shareItem->addTarget(kit::weakly(this, [](ZoltMenu& self, kit::Control&) { self.share(); }),
                       kit::ControlEventTouchUpInside);
}

void ZoltMenu::draw(kit::GraphicsContext& context, const kit::Rect& rect) {
  kit::View::draw(context, rect);
  // The pointer from the panel up to the "more" button, in the panel's colour.
  const double W = bounds().width();
  // A triangle 6 wide and 6 high with its tip at (W-26, 68), the point the panel shrinks to on
  // closing.
  context.beginPath();
  context.moveTo({W - 29, 74});
  context.addLineTo({W - 26, 68});
  context.addLineTo({W - 23, 74});
  context.closePath();
  context.setFillColor(kPanelColor);
  context.drawPath(kit::PathDrawingMode::FillStroke);
}

void ZoltMenu::showInWindow(const std::shared_ptr<kit::View>& view) {
  PopupHost::show(shared_from_this(), view);
}

void ZoltMenu::controlBarrage(kit::Button& button) {
  if (closing_) return;
  kit::UserDefaults& defaults = kit::UserDefaults::standard();
  if (button.isSelected()) {
    button.setSelected(false);
    defaults.setBool(MemberSession::kBarrage, false);
  } else {
    button.setSelected(true);
    button.setTitleColor(kit::Color::gray(), kit::ControlStateHighlighted);
    defaults.setBool(MemberSession::kBarrage, true);
  }
  defaults.synchronize();
  // The delegate gets the new state as read back from the button after the toggle.
  const bool open = button.isSelected();
  if (auto delegate = delegate_.lock()) delegate->barrageOpenOrShut(open);
  tappedCancel();
}

void ZoltMenu::share() {
  if (closing_) return;
  if (auto delegate = delegate_.lock()) delegate->share();
  tappedCancel();
}

void ZoltMenu::tappedCancel() {
  if (closing_) return;
  closing_ = true;
  // The strong reference in both closures keeps the menu alive until the animation ends and it
  // removes itself.
  auto self = std::static_pointer_cast<ZoltMenu>(shared_from_this());
  const double W = frame().width();
  kit::View::animate(
      kCloseSeconds,
      [self, W] {
        self->setAlpha(0);
        // The panel shrinks to the pointer's tip while the whole menu fades.
        self->bgView_->setFrame({W - 26, 68, 0, 0});
      },
      [self](bool) { self->removeFromSuperview(); });
}

}  // namespace mirthly
