/*
 * Builds five tag buttons in a row once, in `setup`, and later titles, sizes and hides them for
 * each record's tags in `showTags`. A tap reports the button's tag, its index 0 to 4, through one
 * callback that all five buttons share.
 */
#include "cells/TagStrip.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "cells/TagRecord.h"
#include "common/StringExtension.h"
#include "kit/layout/LayoutRules.h"
#include "kit/ui/NamedImage.h"

namespace mirthly {

std::shared_ptr<TagStrip> TagStrip::create(std::function<void(int index)> taptag) {
  auto strip = std::make_shared<TagStrip>();
  strip->setup(std::move(taptag));
  return strip;
}

TagStrip::TagStrip() = default;

void TagStrip::setup(std::function<void(int index)> taptag) {
  // One callable is shared by all five buttons, so each button's action captures only a pointer to
  // it.
  auto action = std::make_shared<std::function<void(int)>>(std::move(taptag));
  for (size_t i = 0; i < buttons_.size(); ++i) {
    auto button = kit::Button::create(kit::ButtonType::Custom);
    button->setImage(kit::namedImage("label"), kit::ControlStateNormal);
    button->setTitleColor(kit::Color::fromRGB(102, 102, 102), kit::ControlStateNormal);
    button->setTitleColor(kit::Color::lightGray(), kit::ControlStateHighlighted);
    button->titleLabel()->setFont(kit::Font::systemFont(14));
    button->setImageEdgeInsets({0, -5, 0, 0});
    button->setTitleEdgeInsets({0, 0, 0, -5});
    // The view tag is the button's index, and that is what `taptag` receives.
    button->setTag(static_cast<int>(i));
    button->addTarget(
        [action](kit::Control& sender) {
          // An empty callback makes a tap do nothing.
          if (*action) (*action)(sender.tag());
        },
        kit::ControlEventTouchUpInside);
    addSubview(button);
    auto& rules = kit::LayoutRules::of(*button).height(30);
    if (i == 0) {
      rules.left(0).top(0);
    } else {
      // Each button sits 10 right of the one before and top-aligned with it, so hidden buttons
      // past `shown` still keep their place.
      rules.rightOf(buttons_[i - 1], 10).alignTop(buttons_[i - 1]);
    }
    buttons_[i] = button;
  }
}

// Examples: 0 gives 1, 1 gives 1, 3 gives 3, 5 gives 5, 6 gives 1.
size_t TagStrip::shownButtonCount(size_t count) { return count >= 2 && count <= 5 ? count : 1; }

void TagStrip::showTags(const kit::Json& tags, double contentWidth) {
  // A value that is not an array counts as 0 tags, so one button shows.
  const size_t shown = shownButtonCount(tags.is_array() ? tags.size() : 0);
  for (size_t i = 0; i < buttons_.size(); ++i) {
    const auto& button = buttons_[i];
    if (i >= shown) {
      button->setHidden(true);
      continue;
    }
    // With 0 tags the single shown button gets an empty title.
    const std::string title = i < tags.size() ? TagRecord::tagKey(tags[i]) : "";
    button->setHidden(false);
    button->setTitle(title, kit::ControlStateNormal);
    const double width = textSizeWithFont(title, kit::Font::systemFont(14), {contentWidth, 30});
    // Example: a title measuring 41.7 gives 41 + 31 = 72.
    kit::LayoutRules::of(*button).width(std::trunc(width) + 31);
  }
}

}  // namespace mirthly
