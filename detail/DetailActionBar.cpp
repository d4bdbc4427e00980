/*
 * Builds four equal buttons left to right, each with its own tag, the shared styling and a
 * touch-up handler that calls the matching `Actions` closure. After setup, the bar only reflects
 * data. `show()` and `showLikes()` set the selected states and titles from a record, and
 * `markShared()` sets the share button from a given count.
 */
#include "detail/DetailActionBar.h"

#include "common/Theme.h"
#include "kit/layout/LayoutRules.h"
#include "kit/ui/NamedImage.h"

namespace mirthly {

std::shared_ptr<DetailActionBar> DetailActionBar::create(double width, Actions actions) {
  auto bar = std::make_shared<DetailActionBar>();
  bar->setup(width, std::move(actions));
  return bar;
}

DetailActionBar::DetailActionBar() = default;

void DetailActionBar::setup(double width, Actions actions) {
  setFrame({0, 0, width, kHeight});
  // `index` is captured by value in a mutable lambda and grows by one per call, so the order of
  // the four calls below fixes the positions. With width 320 the buttons sit at x = 0, 80, 160 and
  // 240.
  auto button = [&, index = 0](Part part, const char* image, const char* selected,
                               std::function<void()> action) mutable {
    auto made = kit::Button::create(kit::ButtonType::Custom);
    made->setTag(part);
    made->setBackgroundColor(kit::Color::fromRGB(252, 252, 252));
    made->setTitleColor(kit::Color::fromRGB(184, 184, 184), kit::ControlStateNormal);
    made->setTitleColor(Theme::color(), kit::ControlStateSelected);
    made->setTitleColor(kit::Color::gray(), kit::ControlStateHighlighted);
    made->titleLabel()->setFont(kit::Font::systemFont(15));
    made->setImage(kit::namedImage(image), kit::ControlStateNormal);
    // The comment button gets no selected image, so when selected it differs only by its title
    // colour.
    if (selected) made->setImage(kit::namedImage(selected), kit::ControlStateSelected);
    made->setImageEdgeInsets({0, -5, 0, 0});
    made->setTitleEdgeInsets({0, 0, 0, -5});
    made->addTarget(
        [action = std::move(action)](kit::Control&) {
          // An empty closure in `Actions` makes the tap do nothing.
          if (action) action();
        },
        kit::ControlEventTouchUpInside);
    addSubview(made);
    kit::LayoutRules::of(*made).width(width / 4).height(kHeight).top(0).left(index++ * width / 4);
    return made;
  };
  like_ = button(kLikeButton, "praise", "praise-hover", std::move(actions.like));
  dislike_ = button(kDislikeButton, "tread", "tread-hover", std::move(actions.dislike));
  comment_ = button(kCommentButton, "comment", nullptr, std::move(actions.comment));
  share_ = button(kShareButton, "share", "share-hover", std::move(actions.share));
}

void DetailActionBar::show(const kit::Record& item, const ContentKind& kind) {
  showLikes(item, kind);
  share_->setSelected(kit::boolValue(item, "propIsShare"));
  comment_->setSelected(kit::boolValue(item, "propIsComment"));
  // Titles show the record's values as text, read under the keys that `kind` names for comment and
  // share counts.
  comment_->setTitle(kit::describe(item, kind.commentCountKey), kit::ControlStateNormal);
  share_->setTitle(kit::describe(item, kind.shareCountKey), kit::ControlStateNormal);
}

void DetailActionBar::showLikes(const kit::Record& item, const ContentKind& kind) {
  like_->setSelected(kit::boolValue(item, "propIsUp"));
  dislike_->setSelected(kit::boolValue(item, "propIsDown"));
  like_->setTitle(kit::describe(item, kind.upCountKey), kit::ControlStateNormal);
  dislike_->setTitle(kit::describe(item, kind.downCountKey), kit::ControlStateNormal);
}

bool DetailActionBar::isShared() const { return share_->isSelected(); }

// The count is used as given, and the record is not consulted.
void DetailActionBar::markShared(const std::string& count) {
  share_->setSelected(true);
  share_->setTitle(count, kit::ControlStateNormal);
}

}  // namespace mirthly
