// An element's place among its siblings, as the page's selector matching keeps it between the
// questions of a style pass: a child added to or taken from the middle of a parent, its ends
// unchanged, moves the places of the children after it.

#include <gtest/gtest.h>

#include <litehtml/litehtml.h>

#include <memory>

#include "kit/web/HtmlTagAccess.h"
#include "kit/web/MasterStylesheet.h"
#include "kit/web/StyleMatching.h"
#include "kit/web/WebPageContainer.h"

namespace kit {
namespace {

TEST(ChildPlacesTest, AChildAddedOrTakenInTheMiddleMovesThePlacesAfterIt) {
  litehtml::context context;
  context.load_master_stylesheet(masterStylesheet());
  WebPageContainer container("http://page.test/", nullptr);
  auto doc = litehtml::document::createFromUTF8(
      "<div id=list><p>a</p><i>b</i><p>c</p><p>d</p></div>", &container, &context);
  auto list = doc->root()->select_one("#list");
  ASSERT_TRUE(list);
  auto& children = HtmlTagAccess::children(*list);
  ASSERT_EQ(children.size(), 4u);
  const auto b = children[1];
  const auto d = children[3];

  StyleMatching matching;
  // Asked with all four, then with b taken out, then with it put back: d is the 4th, the 3rd,
  // the 4th child; among the <p>s it stays the 3rd, and it is the last all along.
  struct Step {
    bool withB;
    int place;
  };
  for (const Step step : {Step{true, 4}, Step{false, 3}, Step{true, 4}}) {
    if (!step.withB && children.size() == 4) children.erase(children.begin() + 1);
    if (step.withB && children.size() == 3) children.insert(children.begin() + 1, b);
    for (int place = 1; place <= 4; ++place) {
      EXPECT_EQ(matching.isNthChild(*list, d, 0, place, false, false), place == step.place)
          << "d as child " << place << (step.withB ? " with b" : " without b");
    }
    EXPECT_TRUE(matching.isNthChild(*list, d, 0, 3, true, false));
    EXPECT_TRUE(matching.isNthChild(*list, d, 0, 1, false, true));
    EXPECT_EQ(matching.isNthChild(*list, b, 0, 2, false, false), step.withB);
  }
}

}  // namespace
}  // namespace kit
