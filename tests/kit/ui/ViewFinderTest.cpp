// The typed finders of kit::View: by class, by predicate, in depth-first order, with or without
// the hidden parts of the tree.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"

namespace kit {
namespace {

// root
// ├── a (Label "甲")
// │   └── b (Label "乙")
// ├── box (View, hidden)
// │   └── c (Label "丙")
// │       └── go (Button "去")
// └── d (Label "丁")
class ViewFinderTest : public ::testing::Test {
 protected:
  ViewFinderTest() {
    root = std::make_shared<View>(Rect{0, 0, 300, 300});
    a = label("甲");
    b = label("乙");
    c = label("丙");
    d = label("丁");
    box = std::make_shared<View>(Rect{0, 0, 100, 100});
    go = Button::create(ButtonType::System, {0, 0, 40, 20});
    go->setTitle(std::string("去"));
    root->addSubview(a);
    a->addSubview(b);
    root->addSubview(box);
    box->addSubview(c);
    c->addSubview(go);
    root->addSubview(d);
    box->setHidden(true);
  }

  static std::shared_ptr<Label> label(const std::string& text) {
    auto made = Label::create({0, 0, 100, 20});
    made->setText(text);
    return made;
  }

  static std::vector<std::string> texts(const std::vector<std::shared_ptr<Label>>& labels) {
    std::vector<std::string> out;
    for (const auto& l : labels) out.push_back(l->text());
    return out;
  }

  std::shared_ptr<View> root, box;
  std::shared_ptr<Label> a, b, c, d;
  std::shared_ptr<Button> go;
};

TEST_F(ViewFinderTest, FindsByClassInDepthFirstOrderThisViewIncluded) {
  // A parent before its subviews, a subview's whole tree before the next subview.
  EXPECT_EQ(texts(root->findAll<Label>()), (std::vector<std::string>{"甲", "乙", "丙", "丁"}));
  EXPECT_EQ(root->findDescendant<Label>(), a);
  EXPECT_EQ(root->findDescendant<Button>(), go);
  // The view searched from is a candidate too.
  EXPECT_EQ(a->findDescendant<Label>(), a);
  EXPECT_EQ(root->findAll<View>().size(), 7u);
  EXPECT_EQ(root->findAll<View>().front(), root);
  // No view of the class: null, an empty list.
  EXPECT_EQ(d->findDescendant<Button>(), nullptr);
  EXPECT_TRUE(a->findAll<Button>().empty());
}

TEST_F(ViewFinderTest, APredicateChoosesAmongTheClass) {
  const auto is = [](const std::string& text) {
    return [text](const Label& l) { return l.text() == text; };
  };
  EXPECT_EQ(root->findDescendant<Label>(is("乙")), b);
  EXPECT_EQ(root->findDescendant<Label>(is("戊")), nullptr);
  EXPECT_EQ(texts(root->findAll<Label>([](const Label& l) { return l.text() != "甲"; })),
            (std::vector<std::string>{"乙", "丙", "丁"}));
  // The predicate sees only views of the class asked for.
  int asked = 0;
  root->findAll<Button>([&](const Button&) { return ++asked > 0; });
  EXPECT_EQ(asked, 1);
}

TEST_F(ViewFinderTest, HiddenViewsAreFoundUnlessOnlyShownOnesAreAskedFor) {
  // A hidden view's subviews are not shown either: a search of what is shown passes over the
  // hidden box and everything in it, even views not hidden themselves.
  EXPECT_EQ(root->findDescendant<Button>(), go);
  EXPECT_EQ(root->findDescendant<Button>({}, View::Search::ShownOnly), nullptr);
  EXPECT_EQ(texts(root->findAll<Label>({}, View::Search::ShownOnly)),
            (std::vector<std::string>{"甲", "乙", "丁"}));
  box->setHidden(false);
  b->setHidden(true);
  EXPECT_EQ(texts(root->findAll<Label>({}, View::Search::ShownOnly)),
            (std::vector<std::string>{"甲", "丙", "丁"}));
  EXPECT_EQ(root->findDescendant<Button>({}, View::Search::ShownOnly), go);
  // A hidden view searched from finds nothing shown.
  EXPECT_EQ(b->findDescendant<Label>({}, View::Search::ShownOnly), nullptr);
}

TEST_F(ViewFinderTest, ASearchSurvivesAPredicateThatMovesViews) {
  // A test's predicate may tap, and a tap may take views out of the tree.
  const auto found = root->findAll<Label>([&](const Label& l) {
    if (&l == a.get()) box->removeFromSuperview();
    return true;
  });
  EXPECT_EQ(texts(found), (std::vector<std::string>{"甲", "乙", "丙", "丁"}));
  EXPECT_EQ(box->superview(), nullptr);
}

}  // namespace
}  // namespace kit
