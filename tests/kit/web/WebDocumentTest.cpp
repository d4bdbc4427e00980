/*
 * Checks WebDocument, which parses a page against a base address, lays it out at a 375 by 667
 * viewport and then gives its text runs, clickable areas, videos, title and size. Each test lays
 * the page out before reading any of these or drawing. Pictures serves images only from its map
 * and records each address asked for, so a test can fill the map and lay out again to see a
 * picture arrive. Videos counts what layout and drawing ask of a page's videos. The later tests
 * reach into WebPageContainer for video keys and word splitting, and into PageSource for scripts
 * and flattening.
 */
#include "kit/web/WebDocument.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kit/ui/GraphicsContext.h"
#include "kit/web/PageSource.h"

namespace kit {
namespace {

// pageImage gives null until a test puts an image in images under its absolute address;
// requestPageImage only records the address.
class Pictures : public PageImageSource {
 public:
  std::map<std::string, ImagePtr> images;
  std::vector<std::string> requested;
  ImagePtr pageImage(const std::string& url) override {
    auto it = images.find(url);
    return it == images.end() ? nullptr : it->second;
  }
  void requestPageImage(const std::string& url) override { requested.push_back(url); }
};

// Records what the page's layout and painting ask of its videos.
class Videos : public PageVideoSource {
 public:
  // addPageVideo hands out 0, 1, 2 and so on, so added also counts the calls. Every video is
  // reported as 300 by 150.
  int added = 0;
  std::vector<int> sized;
  std::vector<std::pair<int, Rect>> drawn;
  int addPageVideo(PageVideoSpec) override { return added++; }
  Size pageVideoSize(int index) override {
    sized.push_back(index);
    return {300, 150};
  }
  void drawPageVideo(int index, cairo_t*, const Rect& box) override {
    drawn.emplace_back(index, box);
  }
};

// Gives the first run whose text matches exactly, or null. Inline text in one block is one run, so
// "One <b>bold</b> line" is found as "One bold line".
const WebDocument::TextRun* findRun(const WebDocument& doc, const std::string& text) {
  for (const auto& run : doc.texts()) {
    if (run.text == text) return &run;
  }
  return nullptr;
}

TEST(WebDocumentTest, BlocksStackAndInlineTextJoinsIntoRuns) {
  Pictures pictures;
  WebDocument doc("<title>T</title><h1>Heading</h1><p>One <b>bold</b> line</p><p>Two</p>",
                  "http://example.test/", &pictures);
  doc.layout(375, 667);
  EXPECT_EQ(doc.title(), "T");
  const auto* heading = findRun(doc, "Heading");
  const auto* one = findRun(doc, "One bold line");
  const auto* two = findRun(doc, "Two");
  ASSERT_TRUE(heading && one && two);
  EXPECT_EQ(one->frame.x(), 8);  // the body's margin
  EXPECT_GT(one->frame.y(), heading->frame.maxY());
  EXPECT_GT(two->frame.y(), one->frame.maxY());
  EXPECT_GT(heading->frame.height(), two->frame.height());  // headings are larger
  EXPECT_GE(doc.height(), two->frame.maxY());

  // A line of blanks alone is no run.
  WebDocument blank("<pre>One\n   \nTwo  </pre>", "http://example.test/", &pictures);
  blank.layout(375, 667);
  std::vector<std::string> texts;
  for (const auto& run : blank.texts()) texts.push_back(run.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"One", "Two"}));
}

TEST(WebDocumentTest, ChineseTextWrapsInsideTheWidth) {
  std::string text;
  for (int i = 0; i < 120; ++i) text += "笑";
  Pictures pictures;
  WebDocument doc("<body style=\"margin:0\"><p>" + text + "</p></body>", "http://example.test/",
                  &pictures);
  doc.layout(200, 667);
  // Four runs or more at a width of 200 show the text was broken across lines.
  ASSERT_GT(doc.texts().size(), 3u);
  size_t characters = 0;
  for (const auto& run : doc.texts()) {
    EXPECT_LE(run.frame.maxX(), 200);
    // Each of these characters is three bytes in UTF-8, so dividing by three counts them; a total
    // of 120 shows wrapping lost or repeated none.
    characters += run.text.size() / 3;
  }
  EXPECT_EQ(characters, 120u);
}

TEST(WebDocumentTest, ClickableElementsAreFoundWhereTheyAreDrawn) {
  Pictures pictures;
  WebDocument doc(
      "<p>Read <a href=\"/next\">the next page</a> now</p>"
      "<button onclick=\"go()\">Press</button>"
      "<div onclick=\"outer()\"><p>Outer text</p><a href=\"javascript:inner()\">Inner</a></div>"
      "<form action=\"/find\"><input name=\"q\" value=\"a b\"><button>Find</button></form>",
      "http://example.test/dir/", &pictures);
  doc.layout(375, 667);
  std::map<std::string, WebDocument::Clickable> byText;
  // Keyed by text, a later clickable would replace an earlier one of the same text; every text on
  // this page differs.
  for (const auto& c : doc.clickables()) byText[c.text] = c;
  ASSERT_EQ(byText.count("the next page"), 1u);
  const auto& link = byText["the next page"];
  EXPECT_EQ(link.action.href, "/next");
  // "/next" is resolved from the host's root, so the base's "dir/" is left out.
  EXPECT_EQ(doc.resolve(link.action.href), "http://example.test/next");
  const Point inLink{link.frame.x() + link.frame.width() / 2,
                     link.frame.y() + link.frame.height() / 2};
  ASSERT_NE(doc.clickableAt(inLink), nullptr);
  EXPECT_EQ(doc.clickableAt(inLink)->action.href, "/next");
  // Text beside the link is not the link.
  const auto* line = findRun(doc, "Read the next page now");
  ASSERT_NE(line, nullptr);
  // Two points in from the line's left edge is on "Read", at the same height as the link's centre.
  EXPECT_EQ(doc.clickableAt({line->frame.x() + 2, inLink.y}), nullptr);

  ASSERT_EQ(byText.count("Press"), 1u);
  EXPECT_NE(byText["Press"].action.script.find("go()"), std::string::npos);
  // The innermost clickable wins inside an outer one.
  const auto& inner = byText["Inner"];
  const auto* hit =
      doc.clickableAt({inner.frame.x() + 1, inner.frame.y() + inner.frame.height() / 2});
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->action.script, "inner()");
  const auto* outerText = findRun(doc, "Outer text");
  ASSERT_NE(outerText, nullptr);
  // The outer div's own text, outside the inner link, still reaches the outer handler.
  hit = doc.clickableAt({outerText->frame.x() + 1, outerText->frame.y() + 2});
  ASSERT_NE(hit, nullptr);
  EXPECT_NE(hit->action.script.find("outer()"), std::string::npos);

  const auto& find = byText["Find"];
  EXPECT_TRUE(find.action.submitsForm);
  // The input named q with value "a b" is appended to the form's action as "?q=a%20b", its blank
  // encoded.
  EXPECT_EQ(find.action.href, "/find?q=a%20b");
}

TEST(WebDocumentTest, APictureKeepsItsBoxUntilItArrivesAndThenTakesItsSize) {
  Pictures pictures;
  WebDocument doc("<body style=\"margin:0\"><img src=\"pic.png\"><p>Below</p></body>",
                  "http://example.test/a/", &pictures);
  doc.layout(375, 667);
  // The relative src is requested as an absolute address against the base's "a/" directory.
  ASSERT_FALSE(pictures.requested.empty());
  EXPECT_EQ(pictures.requested[0], "http://example.test/a/pic.png");
  const double before = findRun(doc, "Below")->frame.y();

  // A 100 by 80 red picture; once it is in the map, layout again gives the img that size and moves
  // the paragraph below to y 80 or lower.
  ImageContext context({100, 80}, false, 1);
  context.context().setFillColor(Color::fromRGB(1, 0, 0));
  context.context().fillRect({0, 0, 100, 80});
  pictures.images["http://example.test/a/pic.png"] = context.image();
  doc.layout(375, 667);
  EXPECT_LT(before, 80);
  EXPECT_GE(findRun(doc, "Below")->frame.y(), 80);

  // Wider than the page: held to its width.
  ImageContext wide({1000, 100}, false, 1);
  pictures.images["http://example.test/a/pic.png"] = wide.image();
  doc.layout(375, 667);
  EXPECT_LE(doc.width(), 375);
}

TEST(WebDocumentTest, BrokenAndOverdeepPagesRenderWhatTheyCan) {
  struct Case {
    const char* name;
    std::string html;
    std::string shown;
  };
  std::string deep;
  // Twenty thousand div and span pairs, none closed: forty thousand open elements.
  for (int i = 0; i < 20000; ++i) deep += "<div><span>";
  deep += "deep end";
  std::string table;
  // Three thousand tables, each opened inside the cell of the one before, none closed.
  for (int i = 0; i < 3000; ++i) table += "<table><tr><td>";
  table += "cell";
  const Case cases[] = {
      {"unclosed and stray tags", "<p><b>unclosed <i>tags</p></div></span><<<>>>", "unclosed tags"},
      {"nested too deeply", deep, "deep end"},
      {"tables nested too deeply", table, "cell"},
      {"bytes that are not UTF-8", std::string("<p>bad \xff\xfe bytes</p>"), ""},
      {"nothing", "", ""},
      {"a lone comment", "<!--", ""},
  };
  for (const Case& c : cases) {
    Pictures pictures;
    WebDocument doc(c.html, "http://example.test/", &pictures);
    doc.layout(375, 667);
    ImageContext canvas({375, 200}, false, 1);
    doc.draw(canvas.context().cairo(), {0, 0, 375, 200});
    // Where nothing is expected to be shown, the case passes if layout and drawing finish.
    if (!c.shown.empty()) {
      bool found = false;
      for (const auto& run : doc.texts())
        found = found || run.text.find(c.shown) != std::string::npos;
      EXPECT_TRUE(found) << c.name;
    }
  }
  // The very deep page is flagged as flattened; a shallow one goes through unflagged.
  EXPECT_TRUE(PageSource::prepare(deep).flattened);
  EXPECT_FALSE(PageSource::prepare("<div><p>flat</p></div>").flattened);
}

// The web view reaches a <video>'s box through an internal picture address; markup that writes
// such an address itself must get a (missing) picture, never another box's video or one that
// does not exist.
TEST(WebDocumentTest, OnlyAVideoElementPaintsAVideo) {
  // A real video element of 120 by 60, which should give the page exactly one video.
  const std::string video = "<video src=\"c.webm\" width=\"120\" height=\"60\"></video>";
  const struct {
    const char* name;
    std::string html;
    int videos;
  } cases[] = {
      {"an img naming a video that is not there",
       "<img src=\"x-mirthly-video:0\" width=\"50\" height=\"50\">", 0},
      {"an img naming the page's video", "<img src=\"x-mirthly-video:0\">" + video, 1},
      {"an img naming a later video", video + "<img src=\"x-mirthly-video:1\">", 1},
      {"a background naming the page's video",
       "<div style=\"width:40px;height:40px;background-image:url(x-mirthly-video:0)\"></div>" +
           video,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pictures pictures;
    Videos videos;
    WebDocument doc("<body style=\"margin:0\">" + c.html + "</body>", "http://example.test/",
                    &pictures, &videos);
    doc.layout(375, 667);
    ImageContext canvas({375, 300}, false, 1);
    doc.draw(canvas.context().cairo(), {0, 0, 375, 300});
    // Only video elements add videos; an img or background naming the internal address adds none.
    ASSERT_EQ(videos.added, c.videos);
    ASSERT_EQ(doc.videos().size(), static_cast<size_t>(c.videos));
    // Every index asked for is that of a real video, never one an img named past the end.
    for (int index : videos.sized) EXPECT_LT(index, c.videos);
    for (const auto& [index, box] : videos.drawn) {
      ASSERT_LT(index, c.videos);
      // Each video is drawn in its own layout box, and the count check after the loop shows it is
      // drawn once only, not again by an img or background.
      EXPECT_EQ(box, doc.videos()[index].frame);
    }
    EXPECT_EQ(videos.drawn.size(), static_cast<size_t>(c.videos));
  }
}

// Each page names its videos under a key of its own: one page's key is nothing on another.
TEST(WebDocumentTest, EveryPageHasItsOwnVideoKeys) {
  Videos videos;
  std::vector<std::unique_ptr<WebPageContainer>> pages;
  for (int i = 0; i < 4; ++i) {
    // The four pages share one video source, so the indices it hands out differ, yet each page
    // numbers its own first video 0.
    pages.push_back(std::make_unique<WebPageContainer>("http://example.test/", nullptr, &videos));
    ASSERT_GE(pages.back()->addVideo({}), 0);
  }
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i]->videoOfKey(pages[i]->videoKey(0)), 0);
    for (size_t j = 0; j < pages.size(); ++j) {
      if (i != j) {
        EXPECT_EQ(pages[i]->videoOfKey(pages[j]->videoKey(0)), -1) << i << " " << j;
      }
    }
  }
}

// Words as wrapping sees them: runs between blanks (each blank one of its own), and every CJK
// character alone; bytes that are no UTF-8 stay in their word as U+FFFD.
TEST(WebDocumentTest, TextSplitsAtBlanksAndAroundEachChineseCharacter) {
  // Stray bytes become U+FFFD within their word, one for each byte as the expected pieces show,
  // and an empty text gives no pieces.
  const struct {
    std::string text;
    std::vector<std::string> pieces;  // words, and blanks in brackets
  } cases[] = {
      {"two words", {"two", "[ ]", "words"}},
      {" \t\nx\r\f", {"[ ]", "[\t]", "[\n]", "x", "[\r]", "[\f]"}},
      {"中文ab，好", {"中", "文", "ab", "，", "好"}},
      {"a\xff\xfe b\xe4\xb8", {"a\uFFFD\uFFFD", "[ ]", "b\uFFFD\uFFFD"}},
      {"\xe4\xb8\xad\xe6", {"中", "\uFFFD"}},
      {"", {}},
  };
  WebPageContainer container("http://example.test/", nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> pieces;
    // Words come through the first callback and blanks through the second, one call per blank
    // character; brackets tell the two apart in one list.
    container.split_text(
        c.text.c_str(), [&](const char* word) { pieces.emplace_back(word); },
        [&](const char* blank) { pieces.push_back("[" + std::string(blank) + "]"); });
    EXPECT_EQ(pieces, c.pieces);
  }
}

TEST(WebDocumentTest, InlineScriptsAreKeptInOrderAndLinkedOnesAreNot) {
  // The script with src is left out, and "<" and "&&" in inline script text come back as written,
  // not escaped.
  const PageSource source = PageSource::prepare(
      "<script>var a = 1;</script><p>x</p><script src=\"x.js\"></script><script>a < 2 && "
      "b();</script>");
  ASSERT_EQ(source.scripts.size(), 2u);
  EXPECT_EQ(source.scripts[0], "var a = 1;");
  EXPECT_EQ(source.scripts[1], "a < 2 && b();");
}

}  // namespace
}  // namespace kit
