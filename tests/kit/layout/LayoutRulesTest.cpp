#include "kit/layout/LayoutRules.h"

#include <gtest/gtest.h>

#include "kit/testing/TestHome.h"

namespace kit {
namespace {

constexpr double W = 375;

std::shared_ptr<View> add(const std::shared_ptr<View>& parent) {
  auto view = View::create();
  parent->addSubview(view);
  return view;
}

// The header of a content row, laid out by relations only.
TEST(LayoutRulesTest, RelationsPlaceARowsViewsWhateverTheirOrder) {
  testing::TestHome home;
  auto content = View::create({0, 0, W, 600});
  // The lower hairline is added first but hangs below the button added last.
  auto downline = add(content);
  auto spacer = add(content);
  auto avatar = add(content);
  auto name = add(content);
  auto time = add(content);
  auto text = add(content);
  auto media = add(content);
  auto badge = add(media);
  auto button = add(content);
  avatar->setHidden(true);  // hidden views still take part

  LayoutRules::of(*spacer).top(0).left(0).width(W).height(8);
  LayoutRules::of(*avatar).width(40).height(40).top(23).left(15);
  LayoutRules::of(*name).width(W - 175).height(40).alignTop(avatar).rightOf(avatar, 15);
  LayoutRules::of(*time).width(75).height(40).alignTop(name).rightOf(name, 15);
  LayoutRules::of(*text).width(W - 30).height(48).below(avatar, 15).alignLeft(avatar);
  LayoutRules::of(*media).width(200).height(100).alignCenterX(text).below(text, 15);
  LayoutRules::of(*badge).width(30).height(30).centerInSuperview();
  LayoutRules::of(*button).width(W / 4).height(39).below(media, 0).left(0);
  LayoutRules::of(*downline).width(W).height(0.5).below(button, 0).left(0);
  LayoutRules::layout(*content);

  EXPECT_EQ(spacer->frame(), (Rect{0, 0, W, 8}));
  EXPECT_EQ(avatar->frame(), (Rect{15, 23, 40, 40}));
  EXPECT_EQ(name->frame(), (Rect{70, 23, W - 175, 40}));
  EXPECT_EQ(time->frame().maxX(), W - 15);
  EXPECT_EQ(text->frame(), (Rect{15, 78, W - 30, 48}));
  EXPECT_EQ(media->frame(), (Rect{87.5, 141, 200, 100}));
  EXPECT_EQ(badge->frame(), (Rect{85, 35, 30, 30}));
  EXPECT_EQ(downline->frame(), (Rect{0, 280, W, 0.5}));

  // A size set later (as setItem does) moves what hangs below it at the next layout.
  LayoutRules::of(*text).height(100);
  LayoutRules::layout(*content);
  EXPECT_EQ(media->frame().y(), 78 + 100 + 15);
  EXPECT_EQ(downline->frame().y(), 78 + 100 + 15 + 100 + 39);
}

TEST(LayoutRulesTest, AContainerCanFollowItsBottomView) {
  testing::TestHome home;
  auto root = View::create({0, 0, W, 0});
  auto header = add(root);
  auto banner = add(header);
  auto label = add(header);
  LayoutRules::of(*header).left(0).top(0).width(W).autoHeight(banner, 10);
  LayoutRules::of(*label).top(20).left(15).width(100).height(30);
  LayoutRules::of(*banner).below(label, 5).left(0).width(W).height(49);
  auto below = add(root);
  LayoutRules::of(*below).below(header, 0).left(0).width(W).height(1);
  LayoutRules::layout(*root);
  EXPECT_EQ(header->frame().height(), 20 + 30 + 5 + 49 + 10);
  EXPECT_EQ(below->frame().y(), header->frame().maxY());

  // The root's own rule applies too.
  LayoutRules::of(*root).autoHeight(below, 0);
  LayoutRules::layout(*root);
  EXPECT_EQ(root->frame().height(), below->frame().maxY());
}

TEST(LayoutRulesTest, RulesGoWithTheirView) {
  testing::TestHome home;
  {
    auto view = View::create();
    LayoutRules::of(*view).width(10);
    EXPECT_NE(LayoutRules::find(*view), nullptr);
  }
  // Often at the dead view's address: it must start without rules.
  auto later = View::create();
  EXPECT_EQ(LayoutRules::find(*later), nullptr);
}

}  // namespace
}  // namespace kit
