/*
 * Builds the back button and makes it, after a fixed space, the item's left bar items, replacing
 * any that were there.
 */
#include "common/BackButton.h"

#include <utility>

#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/NamedImage.h"

namespace mirthly {

void BackButton::install(kit::NavigationItem& item, double edgeSpace, std::function<void()> tapped,
                         std::optional<kit::Font> titleFont) {
  auto button = kit::Button::create(kit::ButtonType::Custom, {0, 0, 60, 44});
  button->setImage(kit::namedImage("return"));
  button->setTitle("返回");
  if (titleFont) button->titleLabel()->setFont(*titleFont);
  button->setTitleColor(kit::Color::gray(), kit::ControlStateHighlighted);
  button->setImageEdgeInsets({0, -5, 0, 0});
  // The handler is moved into the target closure, so the button alone owns it, and the control
  // passed to it is ignored.
  button->addTarget([tapped = std::move(tapped)](kit::Control&) { tapped(); },
                    kit::ControlEventTouchUpInside);
  item.setLeftBarButtonItems(
      {kit::BarButtonItem::fixedSpace(edgeSpace), kit::BarButtonItem::withCustomView(button)});
}

}  // namespace mirthly
