// The scroll blit alone: which scroll steps move a list's painted pixels instead of painting
// them again, and what a frame that moves them must still paint; then through the window's
// damage, a list whose rows change while it scrolls.

#include "kit/ui/ScrollBlit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/testing/TestHome.h"
#include "kit/ui/Application.h"
#include "kit/ui/LayerAnimation.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/Window.h"
#include "kit/ui/WindowDamage.h"

namespace kit {
namespace {

constexpr double kScale = 2;

// A window of 200 × 300 points; in a full-size container, a list 120 points tall at y = 40 with
// an opaque background, and a row in it.
struct Scene {
  Scene() {
    Application::shared().resetForTesting();
    window = Window::create({0, 0, 200, 300});
    window->setBackgroundColor(Color::white());
    window->makeKeyAndVisible();
    container = View::create({0, 0, 200, 300});
    window->addSubview(container);
    list = ScrollView::create({0, 40, 200, 120});
    list->setContentSize({200, 600});
    list->setBackgroundColor(Color::lightGray());
    container->addSubview(list);
    row = View::create({0, 80, 200, 20});
    row->setBackgroundColor(Color::orange());
    list->addSubview(row);
    window->layoutPass();
  }
  ~Scene() { Application::shared().resetForTesting(); }
  // A view over the list, added after it.
  std::shared_ptr<View> over(const Rect& frame, double alpha = 1) {
    auto view = View::create(frame);
    view->setBackgroundColor(Color::darkGray().withAlpha(alpha));
    window->addSubview(view);
    return view;
  }

  testing::TestHome home;
  std::shared_ptr<Window> window;
  std::shared_ptr<View> container;
  std::shared_ptr<ScrollView> list;
  std::shared_ptr<View> row;
};

// Whether the pixels of `scale` inside `rect` all lie in `region`.
bool covers(const std::vector<Rect>& region, const Rect& rect) {
  for (double y = rect.minY() + 0.25; y < rect.maxY(); y += 1 / kScale) {
    for (double x = rect.minX() + 0.25; x < rect.maxX(); x += 1 / kScale) {
      bool in = false;
      for (const Rect& r : region) in = in || r.contains({x, y});
      if (!in) return false;
    }
  }
  return true;
}

TEST(ScrollBlitTest, OnlyAWholePixelScrollOfAListThatPaintsItsBoxAloneMovesItsPixels) {
  struct Case {
    const char* name;
    // Done before the list's first frame (its look from the start), and after the frame that
    // painted it at offset 4, before the step.
    std::function<void(Scene&)> setUp;
    std::function<void(Scene&)> change;
    Point offset;
    // The move expected, none when the list is painted again.
    std::optional<ScrollBlit::Move> move;
  };
  const Rect list{0, 40, 200, 120};
  const auto moves = [&](Point delta, Rect visible, std::vector<Rect> over = {},
                         std::vector<Rect> repaint = {}) {
    return std::optional<ScrollBlit::Move>(
        ScrollBlit::Move{nullptr, visible, delta, std::move(over), std::move(repaint)});
  };
  const auto nothing = [](Scene&) {};
  const std::vector<Case> cases = {
      {"down by whole pixels", nothing, nothing, {0, 24}, moves({0, -20}, list)},
      {"up by half a point, a whole pixel", nothing, nothing, {0, 3.5}, moves({0, 0.5}, list)},
      {"sideways and down", nothing, nothing, {3, 12}, moves({-3, -8}, list)},
      {"by a quarter point", nothing, nothing, {0, 4.25}, std::nullopt},
      {"as far as the list is tall", nothing, nothing, {0, 124}, std::nullopt},
      {"a faded list", [](Scene& s) { s.list->setAlpha(0.5); }, nothing, {0, 24}, std::nullopt},
      {"in a faded ancestor",
       [](Scene& s) { s.container->setAlpha(0.5); },
       nothing,
       {0, 24},
       std::nullopt},
      {"a translucent background",
       [](Scene& s) { s.list->setBackgroundColor(Color::lightGray().withAlpha(0.5)); },
       nothing,
       {0, 24},
       std::nullopt},
      {"rounded corners",
       [](Scene& s) { s.list->layer()->setCornerRadius(4); },
       nothing,
       {0, 24},
       std::nullopt},
      {"a border",
       [](Scene& s) { s.list->layer()->setBorderWidth(1); },
       nothing,
       {0, 24},
       std::nullopt},
      {"scaled",
       [](Scene& s) { s.list->setTransform(AffineTransform::makeScale(2, 2)); },
       nothing,
       {0, 24},
       std::nullopt},
      {"its background changed since",
       nothing,
       [](Scene& s) { s.list->setBackgroundColor(Color::gray()); },
       {0, 24},
       std::nullopt},
      {"moved since with its ancestor",
       nothing,
       [](Scene& s) {
         s.container->setFrame({0, 2, 200, 300});
       },
       {0, 24},
       std::nullopt},
      {"under a small view",
       nothing,
       [](Scene& s) {
         s.over({150, 60, 40, 40});
       },
       {0, 24},
       moves({0, -20}, list, {{150, 60, 40, 40}})},
      {"under an opaque bar across its bottom",
       nothing,
       [](Scene& s) {
         s.over({0, 130, 200, 50});
       },
       {0, 24},
       moves({0, -20}, {0, 40, 200, 90})},
      {"under a translucent bar across its top",
       nothing,
       [](Scene& s) {
         s.over({0, 30, 200, 40}, 0.5);
       },
       {0, 24},
       moves({0, -20}, {0, 70, 200, 90}, {}, {{0, 40, 200, 30}})},
      {"a bar leaving less than the step",
       nothing,
       [](Scene& s) {
         s.over({0, 50, 200, 120});
       },
       {0, 24},
       std::nullopt},
      // The status bar the window draws over it is painted again where it is and where its
      // pixels went.
      {"under the status bar",
       [](Scene& s) {
         s.list->setFrame({0, 0, 200, 120});
       },
       nothing,
       {0, 24},
       moves({0, -20}, {0, 0, 200, 120}, {{0, 0, 200, 20}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    c.setUp(scene);
    scene.window->layoutPass();
    ScrollBlit blit(*scene.window);
    const double t = currentMediaTime();
    // Its first scroll tells of the list: where it was painted is not known yet.
    scene.list->setContentOffset({0, 4});
    blit.viewScrolled(*scene.list);
    EXPECT_TRUE(blit.movable(t, kScale).empty());
    // Frames as the window paints them (its damage records where each view showed).
    scene.window->damage().collect(t, kScale);
    blit.framePainted(t);
    c.change(scene);
    scene.window->layoutPass();
    scene.window->damage().collect(t, kScale);
    scene.list->setContentOffset(c.offset);
    blit.viewScrolled(*scene.list);
    const std::vector<ScrollBlit::Move> found = blit.movable(t, kScale);
    if (!c.move) {
      EXPECT_TRUE(found.empty());
      continue;
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].view, scene.list);
    EXPECT_EQ(found[0].visible, c.move->visible);
    EXPECT_EQ(found[0].delta, c.move->delta);
    EXPECT_EQ(found[0].over, c.move->over);
    EXPECT_EQ(found[0].repaint, c.move->repaint);
  }
}

TEST(ScrollBlitTest, AfterAStepPaintedAgainTheNextStepMovesFromWhereThatFrameLeftTheList) {
  Scene scene;
  ScrollBlit blit(*scene.window);
  const double t = currentMediaTime();
  const auto step = [&](double offset) {
    scene.list->setContentOffset({0, offset});
    blit.viewScrolled(*scene.list);
    auto found = blit.movable(t, kScale);
    scene.window->damage().collect(t, kScale);
    blit.framePainted(t);
    return found;
  };
  EXPECT_TRUE(step(4).empty());
  EXPECT_EQ(step(14).size(), 1u);
  scene.list->setBackgroundColor(Color::gray());
  EXPECT_TRUE(step(24).empty());
  EXPECT_TRUE(step(24.25).empty());
  const auto found = step(34.25);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].delta, (Point{0, -10}));
}

TEST(ScrollBlitTest, OfListsThatOverlapOnlyTheFirstToScrollMovesItsPixels) {
  Scene scene;
  auto inner = ScrollView::create({10, 100, 180, 40});
  inner->setContentSize({180, 400});
  inner->setBackgroundColor(Color::white());
  scene.window->addSubview(inner);
  scene.window->layoutPass();
  ScrollBlit blit(*scene.window);
  const double t = currentMediaTime();
  for (double offset : {4.0, 14.0}) {
    scene.list->setContentOffset({0, offset});
    blit.viewScrolled(*scene.list);
    inner->setContentOffset({0, offset});
    blit.viewScrolled(*inner);
    if (offset == 4) {
      scene.window->damage().collect(t, kScale);
      blit.framePainted(t);
    }
  }
  const auto found = blit.movable(t, kScale);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].view, scene.list);
  EXPECT_EQ(found[0].over, (std::vector<Rect>{{10, 100, 180, 40}}))
      << "the inner list lies over it";
}

TEST(ScrollBlitTest, WhatAMoveLeavesWrongIsPaintedAgain) {
  const ScrollBlit::Move move{
      nullptr, {0, 40, 200, 120}, {0, -20}, {{150, 60, 40, 40}}, {{0, 160, 200, 10}}};
  // Where a row showed before, inside and outside the list.
  const std::vector<Rect> shownBefore = {{0, 50, 200, 20}, {0, 200, 200, 10}};
  const std::vector<Rect> expected = {
      {0, 40, 200, 10},   // the row's old pixels, moved 20 up and cut at the list's top
      {150, 60, 40, 40},  // the view over it, where it is
      {150, 40, 40, 40},  // and where its pixels went
      {0, 140, 200, 20},  // the band that came into view
      {0, 160, 200, 10},  // the strip left out of the move
  };
  EXPECT_EQ(ScrollBlit::repaint(move, shownBefore), expected);
}

// A row that changes while its list scrolls: its old pixels moved with the list's, so the frame
// paints where they went as well as where the row shows now; the list itself is not painted
// again.
TEST(ScrollBlitTest, AChangeInsideAListDuringAScrollIsPaintedWhereItsPixelsWentAndWhereItIsNow) {
  Scene scene;
  WindowDamage& damage = scene.window->damage();
  std::vector<WindowMove> moves;
  const auto frame = [&] {
    scene.window->layoutPass();
    moves.clear();
    return damage.collect(currentMediaTime(), kScale, &moves);
  };
  frame();
  scene.list->setContentOffset({0, 64});
  frame();
  ASSERT_TRUE(moves.empty()) << "the first scroll paints the list";
  const Rect list = scene.list->frame();

  struct Step {
    const char* name;
    Point offset;
    Rect rowFrame;
    // Where the row's pixels of the last frame went, and where it shows now (window points).
    Rect wentTo;
    Rect now;
  };
  const Step steps[] = {
      // Shown at 56..76; scrolled 60 down, the row leaves the view: its pixels went to 116..136.
      {"up, the row sent far down", {0, 4}, {0, 400, 200, 20}, {0, 116, 200, 20}, {}},
      // Back in view at 80 - 4 + 40 = 116.., then moved in the content while scrolled 10 up.
      {"down, the row moved within the list", {0, 14}, {0, 30, 200, 20}, {}, {0, 56, 200, 20}},
      // Its colour changed on the way: where it was drawn, its pixels went 10 up.
      {"down, the row's colour changed",
       {0, 24},
       {0, 30, 200, 20},
       {0, 46, 200, 20},
       {0, 46, 200, 20}},
  };
  scene.row->setFrame({0, 80, 200, 20});
  frame();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (std::string(step.name).find("colour") != std::string::npos) {
      scene.row->setBackgroundColor(Color::black());
    }
    scene.row->setFrame(step.rowFrame);
    const double dy = scene.list->contentOffset().y - step.offset.y;
    scene.list->setContentOffset(step.offset);
    const std::vector<Rect> region = frame();
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].rect, list);
    EXPECT_EQ(moves[0].delta, (Point{0, dy}));
    const Rect cameIntoView = dy > 0 ? Rect{list.minX(), list.minY(), list.width(), dy}
                                     : Rect{list.minX(), list.maxY() + dy, list.width(), -dy};
    EXPECT_TRUE(covers(region, cameIntoView)) << "the band that came into view";
    EXPECT_TRUE(covers(region, step.wentTo)) << "where its pixels went";
    EXPECT_TRUE(covers(region, step.now)) << "where it is now";
    double painted = 0;
    for (const Rect& r : region) painted += r.width() * r.height();
    EXPECT_LT(painted, list.width() * list.height()) << "the list is not painted whole";
  }
}

}  // namespace
}  // namespace kit
