// Markup that asks the page engine for far more than its bytes: held to HTML's limits and to
// the page's budgets before layout, and still laid out as far as the budgets go.

#include "kit/web/PageSource.h"

#include <gtest/gtest.h>
#include <gumbo.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kit/web/PageRewriter.h"
#include "kit/web/TableBudget.h"
#include "kit/web/WebDocument.h"

namespace kit {
namespace {

class NoPictures : public PageImageSource {
 public:
  ImagePtr pageImage(const std::string&) override { return nullptr; }
  void requestPageImage(const std::string&) override {}
};

// What the layout engine's own parse of `html` builds: its elements and how deeply its tables
// nest.
struct Built {
  size_t elements = 0;
  size_t textPieces = 0;
  int tableDepth = 0;
};

Built build(const std::string& html) {
  GumboOutput* output = gumbo_parse(html.c_str());
  Built built;
  std::vector<std::pair<const GumboNode*, int>> stack{{output->document, 0}};
  while (!stack.empty()) {
    auto [node, tables] = stack.back();
    stack.pop_back();
    const GumboVector* children = nullptr;
    if (node->type == GUMBO_NODE_DOCUMENT) children = &node->v.document.children;
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE) {
      built.textPieces += PageRewriter::textPieces(node->v.text.text);
    }
    if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
      ++built.elements;
      if (node->v.element.tag == GUMBO_TAG_TABLE) ++tables;
      built.tableDepth = std::max(built.tableDepth, tables);
      children = &node->v.element.children;
    }
    for (unsigned i = 0; children != nullptr && i < children->length; ++i) {
      stack.emplace_back(static_cast<const GumboNode*>(children->data[i]), tables);
    }
  }
  gumbo_destroy_output(&kGumboDefaultOptions, output);
  return built;
}

const WebDocument::TextRun* findRun(const WebDocument& doc, const std::string& text) {
  for (const auto& run : doc.texts()) {
    if (run.text == text) return &run;
  }
  return nullptr;
}

// `<p>` with `count` bold elements left open, each with an id of its own, then `<p>x</p>` to
// `bytes`: the parser opens every one of them again in each paragraph.
std::string formattingPage(size_t bytes, int count = 200) {
  std::string html = "<p>";
  for (int i = 1; i <= count; ++i) html += "<b id=" + std::to_string(i) + ">";
  html += "</p>";
  while (html.size() + 8 <= bytes) html += "<p>x</p>";
  return html;
}

// Tables nested `depth` deep, `rows` rows each; the first cell of each holds the next, the
// innermost holds "innermost".
std::string nestedTables(int depth, int rows) {
  std::function<std::string(int)> nested = [&](int level) {
    std::string html = "<table><tr><td>" +
                       (level > 1 ? nested(level - 1) : std::string("innermost")) + "</td></tr>";
    for (int i = 1; i < rows; ++i) {
      html += "<tr><td>cell " + std::to_string(level) + "." + std::to_string(i) + "</td></tr>";
    }
    return html + "</table>";
  };
  return nested(depth);
}

TEST(PageSourceTest, SpansBeyondHtmlsLimitsAreLaidOutAtTheLimit) {
  // The cell after a span of N columns sits over the (N+1)th cell of the row below.
  auto afterSpan = [](const std::string& colspan) {
    std::string html = "<body style=\"margin:0\"><table><tr><td colspan=\"" + colspan +
                       "\">A</td><td>B</td></tr><tr>";
    for (int i = 0; i < 1002; ++i) html += "<td>c" + std::to_string(i + 1) + "</td>";
    return html + "</tr></table></body>";
  };
  NoPictures pictures;
  for (const char* colspan : {"999999999", "99999999999999999999999", "1000"}) {
    // (Checked before layout: a span past the limit would take every byte of memory there.)
    ASSERT_NE(PageSource::prepare(afterSpan(colspan)).html.find("colspan=\"1000\""),
              std::string::npos)
        << colspan;
    WebDocument doc(afterSpan(colspan), "http://example.test/", &pictures);
    doc.layout(375, 667);
    const auto* b = findRun(doc, "B");
    const auto* below = findRun(doc, "c1001");
    ASSERT_TRUE(b && below) << colspan;
    EXPECT_EQ(b->frame.x(), below->frame.x()) << colspan;
  }
  // A span of no number, zero or below is one column.
  for (const char* colspan : {"0", "-5", "many", "1e9"}) {
    WebDocument doc(afterSpan(colspan), "http://example.test/", &pictures);
    doc.layout(375, 667);
    const auto* b = findRun(doc, "B");
    const auto* below = findRun(doc, "c2");
    ASSERT_TRUE(b && below) << colspan;
    EXPECT_EQ(b->frame.x(), below->frame.x()) << colspan;
  }

  // A cell spanning more rows than the table has spans them all: the last row's cell moves
  // over.
  WebDocument rows(
      "<table><tr><td rowspan=\"99999999999\">R</td><td>a</td></tr><tr><td>b</td></tr>"
      "<tr><td>c</td></tr></table>",
      "http://example.test/", &pictures);
  rows.layout(375, 667);
  const auto *a = findRun(rows, "a"), *c = findRun(rows, "c");
  ASSERT_TRUE(a && c);
  EXPECT_EQ(c->frame.x(), a->frame.x());

  // Lengths are held to the stated maximum.
  WebDocument wide(
      "<body style=\"margin:0\"><table width=\"1e12\" cellspacing=\"99999999999\" "
      "border=\"99999999999\"><tr><td width=\"4294967297\">x</td></tr></table></body>",
      "http://example.test/", &pictures);
  wide.layout(375, 667);
  EXPECT_GT(wide.width(), 375);
  EXPECT_LE(wide.width(), 10 * PageRewriter::kMaxLength);
  ASSERT_TRUE(findRun(wide, "x"));
}

TEST(PageSourceTest, APageBuildsNoMoreElementsThanItsBudget) {
  struct Case {
    const char* name;
    std::string html;
    const char* first;  // the text the page shows first
  };
  std::string paragraphs;
  for (int i = 0; i < 130000; ++i) paragraphs += "<p>a</p>";
  const Case cases[] = {
      {"200 formatting elements reopened, 64 KB", formattingPage(std::size_t{64} * 1024), "x"},
      {"200 formatting elements reopened, 256 KB", formattingPage(std::size_t{256} * 1024), "x"},
      {"tables nested 15 deep, 100 rows each", nestedTables(15, 100), "innermost"},
      {"130,000 paragraphs", paragraphs, "a"},
  };
  NoPictures pictures;
  for (const Case& c : cases) {
    const PageSource source = PageSource::prepare(c.html);
    const Built built = build(source.html);
    EXPECT_LE(built.elements, PageSource::kMaxElements) << c.name;
    EXPECT_LT(built.tableDepth, 15) << c.name;
    // What was built is shown.
    WebDocument doc(c.html, "http://example.test/", &pictures);
    doc.layout(375, 667);
    EXPECT_TRUE(findRun(doc, c.first) != nullptr) << c.name;
  }
  // The nested tables keep their text: the outer ones as tables, the deeper ones as blocks.
  EXPECT_GE(build(PageSource::prepare(nestedTables(15, 100)).html).tableDepth, 2);
  WebDocument tables(nestedTables(15, 100), "http://example.test/", &pictures);
  tables.layout(375, 667);
  EXPECT_TRUE(findRun(tables, "cell 1.99") && findRun(tables, "cell 15.99"));

  // The budgets end the page where they are spent, not before: elements, and the words and
  // blanks of its text (the layout makes an element of each).
  const Built many = build(PageSource::prepare(paragraphs).html);
  EXPECT_GE(many.elements, PageSource::kMaxElements - 1);
  std::string words;
  while (words.size() < std::size_t{1000} * 1000) words += "a ";
  const Built text = build(PageSource::prepare(words).html);
  EXPECT_LE(text.textPieces, PageSource::kMaxTextPieces);
  EXPECT_GE(text.textPieces, PageSource::kMaxTextPieces - 1);
  // That budget keeps the layout of a megabyte of one-letter words under 200 MB (about 350 bytes
  // a piece at its peak: 500,000 pieces), and still takes a megabyte of ordinary prose (400,000
  // pieces) whole.
  EXPECT_LE(text.textPieces, std::size_t{500000});
  std::string prose;
  while (prose.size() < std::size_t{1000} * 1000) {
    prose += "The quick brown fox jumps over the lazy dog. ";
  }
  const PageSource whole = PageSource::prepare(prose);
  EXPECT_TRUE(whole.limitsReached.empty());
  EXPECT_TRUE(whole.html == prose);  // (not EXPECT_EQ: it would print a megabyte)
  // A page within every budget goes to the layout as it came.
  const std::string ordinary = formattingPage(std::size_t{8} * 1024, 3) + nestedTables(3, 10);
  const PageSource kept = PageSource::prepare(ordinary);
  EXPECT_FALSE(kept.flattened);
  EXPECT_TRUE(kept.limitsReached.empty());
  EXPECT_EQ(kept.html, ordinary);
}

TEST(PageSourceTest, TablesPastTheGridBudgetAreLaidOutAsBlocks) {
  // 300 rows of a cell spanning 1,000 columns: a grid of 300,000 cells.
  std::string html = "<table>";
  for (int i = 0; i < 300; ++i)
    html += "<tr><td colspan=1000>row " + std::to_string(i) + "</td></tr>";
  html += "</table><table><tr><td>small</td><td>table</td></tr></table>";
  const PageSource source = PageSource::prepare(html);
  // The small table that comes after still fits and stays a table.
  EXPECT_EQ(build(source.html).tableDepth, 1);
  EXPECT_EQ(source.html.find("<table"), source.html.rfind("<table"));
  NoPictures pictures;
  WebDocument doc(html, "http://example.test/", &pictures);
  doc.layout(375, 667);
  const auto *first = findRun(doc, "row 0"), *last = findRun(doc, "row 299");
  ASSERT_TRUE(first && last);
  EXPECT_EQ(first->frame.x(), last->frame.x());
  EXPECT_GT(last->frame.y(), first->frame.y());
}

// The attributes of the element `tag` the parser reads from `html`: name and value.
std::vector<std::pair<std::string, std::string>> attributesOf(const std::string& html,
                                                              GumboTag tag) {
  GumboOutput* output = gumbo_parse(html.c_str());
  std::vector<std::pair<std::string, std::string>> found;
  std::vector<const GumboNode*> stack{output->root};
  while (!stack.empty() && found.empty()) {
    const GumboNode* node = stack.back();
    stack.pop_back();
    if (node->type != GUMBO_NODE_ELEMENT) continue;
    if (node->v.element.tag == tag) {
      const GumboVector& attributes = node->v.element.attributes;
      for (unsigned i = 0; i < attributes.length; ++i) {
        const auto* a = static_cast<const GumboAttribute*>(attributes.data[i]);
        found.emplace_back(a->name, a->value);
      }
      break;
    }
    for (unsigned i = 0; i < node->v.element.children.length; ++i) {
      stack.push_back(static_cast<const GumboNode*>(node->v.element.children.data[i]));
    }
  }
  gumbo_destroy_output(&kGumboDefaultOptions, output);
  return found;
}

TEST(PageSourceTest, ARewrittenPageReadsAsItsParsedTreeWithItsNumbersHeld) {
  // A span past HTML's limit makes the page be written out again.
  const std::string rewritten = "<table><tr><td colspan=5000>x</td></tr></table>";
  // Quotes and markup characters inside values and text stay inside them.
  const std::string quoted =
      PageSource::prepare(rewritten +
                          "<img alt='a\" onclick=\"x()' title=\"it's <b>\">&lt;i&gt; &amp; \"q\"")
          .html;
  const auto img = attributesOf(quoted, GUMBO_TAG_IMG);
  ASSERT_EQ(img.size(), 2u) << quoted;
  EXPECT_EQ(img[0], std::make_pair(std::string("alt"), std::string("a\" onclick=\"x()")));
  EXPECT_EQ(img[1], std::make_pair(std::string("title"), std::string("it's <b>")));
  EXPECT_EQ(attributesOf(quoted, GUMBO_TAG_I).size(), 0u) << quoted;

  // Each length attribute is held to the maximum, past an int's range or not.
  for (const char* name :
       {"width", "height", "border", "cellspacing", "cellpadding", "hspace", "vspace"}) {
    for (const char* value : {"99999", "99999999999", "1e12"}) {
      const std::string html = PageSource::prepare(rewritten + "<table " + name + "=\"" + value +
                                                   "\"><tr><td>y</td></tr></table>")
                                   .html;
      EXPECT_NE(html.find(std::string(name) + "=\"10000\""), std::string::npos)
          << name << "=" << value << ": " << html;
    }
  }
}

TEST(PageSourceTest, ATableGridIsItsRowsTimesItsWidestRowWhereverThatRowIs) {
  // A wide row first, then narrow ones: 201 rows of 1,000 columns, past the grid budget.
  for (bool wideFirst : {true, false}) {
    std::string rows;
    for (int i = 0; i < 200; ++i) rows += "<tr><td>row " + std::to_string(i) + "</td></tr>";
    const std::string wide = "<tr><td colspan=1000>wide</td></tr>";
    const std::string html = "<table>" + (wideFirst ? wide + rows : rows + wide) + "</table>";
    GumboOutput* output = gumbo_parse(html.c_str());
    std::vector<const GumboNode*> stack{output->root};
    const GumboNode* table = nullptr;
    while (!stack.empty() && table == nullptr) {
      const GumboNode* node = stack.back();
      stack.pop_back();
      if (node->type != GUMBO_NODE_ELEMENT) continue;
      if (node->v.element.tag == GUMBO_TAG_TABLE) table = node;
      for (unsigned i = 0; i < node->v.element.children.length; ++i) {
        stack.push_back(static_cast<const GumboNode*>(node->v.element.children.data[i]));
      }
    }
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(TableBudget::gridCells(table), 201u * 1000) << wideFirst;
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    EXPECT_EQ(PageSource::prepare(html).html.find("<table"), std::string::npos) << wideFirst;
  }
}

}  // namespace
}  // namespace kit
