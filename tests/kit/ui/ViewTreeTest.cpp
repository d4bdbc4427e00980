/*
 * Tests of how views join, leave and stack inside a tree and when they are laid out. Probe is a
 * View that writes each superview and window callback into a log the test owns and counts its
 * layoutSubviews calls, with an optional hook that runs inside a layout. children turns a subview
 * list into raw pointers, so stacking order is compared by identity. The layout tests need a
 * TestHome, whose advance(0) runs the pending loop turn where the window's layout pass happens.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/testing/TestHome.h"
#include "kit/ui/View.h"
#include "kit/ui/Window.h"

namespace kit {
namespace {

// Records the tree callbacks it hears.
class Probe : public View {
 public:
  using View::View;
  // Owned by the test; while it stays null the callbacks record nothing.
  std::vector<std::string>* log = nullptr;
  std::string name;
  int layouts = 0;
  void didMoveToSuperview() override { note(superview() ? "moved" : "removed"); }
  void didMoveToWindow() override { note(window() ? "inWindow" : "outOfWindow"); }
  std::function<void()> onLayout;
  // The count goes up before the hook runs, so a hook already sees this layout counted.
  void layoutSubviews() override {
    ++layouts;
    if (onLayout) onLayout();
  }

 private:
  void note(const std::string& what) {
    if (log) log->push_back(name + ":" + what);
  }
};

std::vector<View*> children(const View& v) {
  std::vector<View*> list;
  for (const auto& s : v.subviews()) list.push_back(s.get());
  return list;
}

TEST(ViewTreeTest, AddingMovesAViewFromItsOldSuperview) {
  std::vector<std::string> log;
  auto window = Window::create();
  auto a = View::create();
  auto b = View::create();
  auto child = std::make_shared<Probe>();
  child->log = &log;
  child->name = "c";
  window->addSubview(a);
  a->addSubview(child);
  b->addSubview(child);
  EXPECT_TRUE(a->subviews().empty());
  EXPECT_EQ(child->superview(), b);
  EXPECT_EQ(child->window(), nullptr);
  // Joining a, which is in the window, gives "moved" then "inWindow"; the move to b, which has no
  // window, gives "moved" then "outOfWindow", with no "removed" between, because the view goes
  // straight from a to b.
  EXPECT_EQ(log, (std::vector<std::string>{"c:moved", "c:inWindow", "c:moved", "c:outOfWindow"}));
  // A view cannot become its own ancestor's subview.
  child->addSubview(b);
  EXPECT_EQ(b->superview(), nullptr);
}

TEST(ViewTreeTest, InsertionOrderAndStacking) {
  auto root = View::create();
  auto v1 = View::create(), v2 = View::create(), v3 = View::create(), v4 = View::create();
  root->addSubview(v1);
  root->addSubview(v2);
  // Index 0 is the back of the stack, so v3 comes first.
  root->insertSubview(v3, 0);
  EXPECT_EQ(children(*root), (std::vector<View*>{v3.get(), v1.get(), v2.get()}));
  root->insertSubviewAbove(v4, v3);
  EXPECT_EQ(children(*root), (std::vector<View*>{v3.get(), v4.get(), v1.get(), v2.get()}));
  root->bringSubviewToFront(v3);
  root->sendSubviewToBack(v2);
  // Trace: [v3,v4,v1,v2]; v3 to the front gives [v4,v1,v2,v3]; v2 to the back gives [v2,v4,v1,v3].
  EXPECT_EQ(children(*root), (std::vector<View*>{v2.get(), v4.get(), v1.get(), v3.get()}));
  root->insertSubviewBelow(v1, v4);  // an existing subview just moves
  EXPECT_EQ(children(*root), (std::vector<View*>{v2.get(), v1.get(), v4.get(), v3.get()}));
  root->addSubview(v2);  // re-adding brings to the front
  EXPECT_EQ(children(*root).back(), v2.get());
  v4->removeFromSuperview();
  EXPECT_EQ(children(*root).size(), 3u);
  EXPECT_EQ(v4->superview(), nullptr);
}

TEST(ViewTreeTest, ViewWithTagSearchesDepthFirstIncludingItself) {
  auto root = View::create();
  auto a = View::create(), b = View::create(), deep = View::create();
  a->setTag(1);
  deep->setTag(2);
  b->setTag(2);
  root->addSubview(a);
  a->addSubview(deep);
  root->addSubview(b);
  // Depth-first: deep, under a, is reached before b, even though b is a direct child of root.
  EXPECT_EQ(root->viewWithTag(2), deep);
  EXPECT_EQ(a->viewWithTag(1), a);
  EXPECT_EQ(root->viewWithTag(7), nullptr);
}

TEST(ViewTreeTest, SuperviewIsWeakAndSubviewsOutliveNothing) {
  std::weak_ptr<View> child;
  {
    auto parent = View::create();
    auto c = View::create();
    parent->addSubview(c);
    child = c;
  }
  // Only the superview held c, so c is freed along with its parent.
  EXPECT_TRUE(child.expired());
  auto c = View::create();
  {
    auto parent = View::create();
    parent->addSubview(c);
  }
  // The superview link does not keep the parent alive; when the parent dies, c is left with no
  // superview.
  EXPECT_EQ(c->superview(), nullptr);
}

TEST(ViewTreeTest, LayoutRunsOnTheNextLoopTurnAfterASizeChange) {
  testing::TestHome home;
  auto window = Window::create();
  auto probe = std::make_shared<Probe>(Rect{0, 0, 100, 100});
  window->addSubview(probe);
  // Runs the first pass after joining the window, so the count taken next leaves that pass out.
  home.advance(0);
  int before = probe->layouts;
  probe->setFrame({0, 0, 100, 100});    // same size: nothing to do
  probe->setFrame({10, 10, 100, 100});  // a move does not relayout either
  home.advance(0);
  EXPECT_EQ(probe->layouts, before);
  probe->setFrame({0, 0, 120, 100});
  // A size change only marks the view; the layout waits for the next loop turn.
  EXPECT_EQ(probe->layouts, before);
  home.advance(0);
  EXPECT_EQ(probe->layouts, before + 1);
  probe->setNeedsLayout();
  probe->layoutIfNeeded();
  probe->layoutIfNeeded();
  // One layout comes from the turn after the resize. layoutIfNeeded runs at once and clears the
  // mark, so the second call adds nothing: before + 2.
  EXPECT_EQ(probe->layouts, before + 2);
}

TEST(ViewTreeTest, APassLaysOutOnlyWhatAskedWhereverItAsks) {
  testing::TestHome home;
  auto window = Window::create();
  const auto probe = [] { return std::make_shared<Probe>(Rect{0, 0, 50, 50}); };
  auto left = probe(), deep = probe(), right = probe();
  left->addSubview(deep);
  window->addSubview(left);
  window->addSubview(right);
  home.advance(0);
  ASSERT_EQ(deep->layouts, 1);

  // Deep in the tree: only that view is laid out.
  deep->setNeedsLayout();
  home.advance(0);
  EXPECT_EQ(deep->layouts, 2);
  EXPECT_EQ(left->layouts, 1);
  EXPECT_EQ(right->layouts, 1);

  // Asked while the pass is under way, below a branch the pass has already gone through.
  right->onLayout = [&] {
    right->onLayout = nullptr;
    deep->setNeedsLayout();
  };
  right->setNeedsLayout();
  window->layoutPass();
  EXPECT_EQ(right->layouts, 2);
  EXPECT_EQ(deep->layouts, 3);

  // A branch built away from the window brings its waiting views along.
  auto branch = probe(), leaf = probe();
  branch->addSubview(leaf);
  // leaf is marked before branch is in any window. Adding branch brings that request along, and
  // branch gets its own first layout as a new view.
  leaf->setNeedsLayout();
  window->addSubview(branch);
  home.advance(0);
  EXPECT_EQ(branch->layouts, 1);
  EXPECT_EQ(leaf->layouts, 1);
}

}  // namespace
}  // namespace kit
