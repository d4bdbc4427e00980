// The page's selector matching gives what the layout engine's own matching gives, on pages
// small enough for the engine's, for every kind of selector and combinator it reads.

#include "kit/web/StyleMatching.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "kit/web/MasterStylesheet.h"
#include "kit/web/WebPageContainer.h"

namespace kit {
namespace {

// A container that leaves every element to the engine: its own matching.
class EngineElements : public WebPageContainer {
 public:
  // The page's base address is the same one the page under test uses, and no image source is
  // given, since these pages hold no pictures.
  EngineElements() : WebPageContainer("http://page.test/", nullptr) {}
  // Returning null makes litehtml build its own element for every tag, so this document is styled
  // by the engine's own matching and serves as the reference the page's matching is compared with.
  std::shared_ptr<litehtml::element> create_element(
      const litehtml::tchar_t*, const litehtml::string_map&,
      const std::shared_ptr<litehtml::document>&) override {
    return nullptr;
  }
};

// Made on the first call and never freed, so every document in these tests shares one context
// whose master style sheet is loaded only once.
litehtml::context& context() {
  static litehtml::context* c = [] {
    auto* made = new litehtml::context;
    made->load_master_stylesheet(masterStylesheet());
    return made;
  }();
  return *c;
}

// Each element's tag and the colour its styles give it, in document order.
std::vector<std::string> colours(const std::shared_ptr<litehtml::document>& doc) {
  // The walk is depth first from the root, giving a "tag:colour" entry for each element, e.g.
  // "p:#000001" for a paragraph the first rule colours. Nodes with a null or empty tag name, such
  // as text and comments, are skipped.
  std::vector<std::string> out;
  std::vector<litehtml::element::ptr> stack{doc->root()};
  while (!stack.empty()) {
    auto el = stack.back();
    stack.pop_back();
    const char* tag = el->get_tagName();
    if (tag != nullptr && *tag != '\0') {
      const char* colour = el->get_style_property("color", false, "-");
      out.push_back(std::string(tag) + ":" + (colour != nullptr ? colour : "-"));
    }
    // Children are pushed last to first, so the first child is popped next and the list comes out
    // in document order on both sides.
    for (size_t i = el->get_children_count(); i > 0; --i) {
      stack.push_back(el->get_child(static_cast<int>(i - 1)));
    }
  }
  return out;
}

TEST(StyleMatchingTest, EveryKindOfSelectorMatchesAsTheEngineMatchesIt) {
  const std::string body =
      "<div id=top class='a b'><h1>t</h1><!-- c --><p class=c>1</p><p title=x>2</p>"
      "<span>s</span><p title='abc.png'>3</p><ul><li>1<li class=d>2<li>3<li>4<li>5</ul>"
      "<div><span>only</span></div><div class=a><div class=b><p class=c>n</p>"
      "<p class=d>m</p><i class=e>e</i></div></div><p>last</p></div>"
      "<section><div><div><p>deep</p></div></div></section>";
  const char* const selectors[] = {
      "div > p",
      "div p",
      "h1 + p",
      "h1 ~ p",
      "p + p",
      "span ~ p",
      "p:first-child",
      "p:last-child",
      "li:nth-child(2n+1)",
      "li:nth-child(odd)",
      "li:nth-child(even)",
      "li:nth-last-child(2)",
      "li:nth-of-type(3)",
      "p:nth-last-of-type(1)",
      "p:first-of-type",
      "p:last-of-type",
      "span:only-child",
      "span:only-of-type",
      "p:not(.c)",
      "[title]",
      "[title=x]",
      "[title^=ab]",
      "[title$=png]",
      "[title*=bc]",
      ".a .b > .c + .d ~ .e",
      "#top p",
      "#top > div > div > p",
      "section div p",
      "section > div p",
      "body div div p",
      "ul li + li + li",
      "div:first-child",
      "li:nth-child(-n+2)",
      "* p",
      "section p.c",
      ".a > .b > .c",
      "div.a.b h1",
      "ul > li:nth-child(3) ~ li",
      "p:hover",
      "a:link",
      "section div div div p",
      "html div div p",
  };
  for (size_t i = 0; i < std::size(selectors); ++i) {
    // Eight bytes fit "#", six hex digits and the terminator; starting at i + 1 gives the first
    // rule #000001 and the tenth #00000a, so each rule has a colour of its own.
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%06zx", i + 1);
    const std::string html =
        "<style>" + std::string(selectors[i]) + "{color:" + colour + "}</style>" + body;
    // A fresh container and document for each selector, so nothing carries over between rules.
    EngineElements engine;
    auto expected = litehtml::document::createFromUTF8(html.c_str(), &engine, &context());
    WebPageContainer ours("http://page.test/", nullptr);
    auto actual = litehtml::document::createFromUTF8(html.c_str(), &ours, &context());
    EXPECT_EQ(colours(actual), colours(expected)) << selectors[i];
    // Our matching must drop no work to its budget here, so equal lists mean both sides matched in
    // full.
    EXPECT_EQ(ours.style().matching().dropped(), 0u);
  }
  // All of them on one page, each rule its own colour, so that later rules win over earlier.
  std::string sheet = "<style>";
  // With every rule on one page, the colour each element ends with shows which rule won it, so
  // specificity and order must come out as the engine resolves them.
  for (size_t i = 0; i < std::size(selectors); ++i) {
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%06zx", i + 1);
    sheet += std::string(selectors[i]) + "{color:" + colour + "}";
  }
  const std::string html = sheet + "</style>" + body;
  EngineElements engine;
  auto expected = litehtml::document::createFromUTF8(html.c_str(), &engine, &context());
  WebPageContainer ours("http://page.test/", nullptr);
  auto actual = litehtml::document::createFromUTF8(html.c_str(), &ours, &context());
  EXPECT_EQ(colours(actual), colours(expected));
}

}  // namespace
}  // namespace kit
