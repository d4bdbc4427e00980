// What a page may take of the app by itself: its pictures share a memory budget and a bound on
// fetches, and it navigates by itself only a few times a second, while its bridge commands all
// reach the app.

#include <gtest/gtest.h>

#include <cairo.h>
#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own count of the bytes allocated now.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../net/LoopbackPeers.h"
#include "WebTestSupport.h"
#include "kit/testing/SolidPng.h"
#include "kit/testing/TestHome.h"
#include "kit/web/PageLimits.h"
#include "kit/web/PagePictures.h"
#include "kit/web/PageRewriter.h"
#include "kit/web/StyleMatching.h"
#include "kit/web/StyleSheetBudget.h"
#include "kit/web/WebDocument.h"

namespace kit::testing {
namespace {

// `html` laid out as the web view lays a page out.
std::unique_ptr<WebDocument> laidOut(const std::string& html) {
  auto doc = std::make_unique<WebDocument>(html, "http://page.test/", nullptr);
  doc->layout(375, 667);
  return doc;
}

// Pixels of the `nth` run of `text` drawn far more red than green.
int redPixels(WebDocument& doc, const std::string& text, int nth = 0) {
  const WebDocument::TextRun* run = nullptr;
  for (const auto& r : doc.texts()) {
    if (r.text == text && nth-- == 0) {
      run = &r;
      break;
    }
  }
  if (run == nullptr) return -1;
  const int width = std::max(1, static_cast<int>(run->frame.width()) + 2);
  const int height = std::max(1, static_cast<int>(run->frame.height()) + 2);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_translate(cr, -run->frame.minX() + 1, -run->frame.minY() + 1);
  doc.draw(cr, run->frame);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  int red = 0;
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      const int r = (row[x] >> 16) & 0xFF, g = (row[x] >> 8) & 0xFF;
      if (r > 150 && g < 100) ++red;
    }
  }
  cairo_surface_destroy(surface);
  return red;
}

// Sixty nested elements around a paragraph, and a rule of twelve descendant steps and the
// paragraph whose first step is `first`: the page of `copies` such pieces.
std::string nestedRulePage(const std::string& first, int copies) {
  std::string piece =
      "<style>" + first + " div div div div div div div div div div div p {color:red}</style>";
  for (int i = 0; i < 60; ++i) piece += "<div>";
  piece += "<p>x</p>";
  for (int i = 0; i < 60; ++i) piece += "</div>";
  std::string html;
  for (int i = 0; i < copies; ++i) html += piece;
  return html;
}

// Tables made with CSS nested `depth` deep, `rows` rows each, the first cell of each holding
// the next.
std::string nestedStyledTables(int depth, int rows) {
  std::string html = "<div class=t><div class=r><div class=c>" +
                     (depth > 1 ? nestedStyledTables(depth - 1, rows) : std::string("inner")) +
                     "</div></div>";
  for (int i = 1; i < rows; ++i) html += "<div class=r><div class=c>cell</div></div>";
  return html + "</div>";
}

const char* const kStyledTableSheet =
    "<style>.t{display:table}.r{display:table-row}.c{display:table-cell}</style>";

// A row made with CSS: `cells` cells, each spanning `colspan` columns.
std::string styledRow(int cells, int colspan) {
  std::string html = "<div class=r>";
  for (int i = 0; i < cells; ++i) {
    html += "<div class=c colspan=" + std::to_string(colspan) + ">c</div>";
  }
  return html + "</div>";
}

// One table made with CSS: a row of `cells` cells, each spanning `colspan` columns.
std::string styledTableRow(int cells, int colspan) {
  return std::string(kStyledTableSheet) + "<div class=t>" + styledRow(cells, colspan) + "</div>";
}

size_t allocatedBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// Peak resident memory of the process since resetPeak(), in bytes.
struct PeakMemory {
  static void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
  static long long read(const char* key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind(key, 0) == 0) return std::stoll(line.substr(std::strlen(key))) * 1024;
    }
    return -1;
  }
};

// How many times the log holds `text`.
size_t logged(const TestHome& home, const std::string& text) {
  std::ifstream in(home.path() / "Library/Caches/Logs/mirthly.log");
  size_t count = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.find(text) != std::string::npos) ++count;
  }
  return count;
}

std::string repeated(const std::string& piece, size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// A selector of `step` over and over to `bytes`, then `last`.
std::string chain(const std::string& step, const std::string& last, size_t bytes) {
  return repeated(step, (bytes - last.size()) / step.size()) + last;
}

// A selector of one step and `bytes` bytes.
std::string longSelector(size_t bytes) {
  return "p[title=\"" + std::string(bytes - 11, 'x') + "\"]";
}

class WebPageBudgetsTest : public WebViewFixture {
 protected:
  // Runs what the main loop has to do without moving its clock: a page of a file arrives, runs
  // its scripts and starts what they ask for, all within the same instant.
  void settle() {
    for (int i = 0; i < 100; ++i) home.advance(0);
  }
};

TEST_F(WebPageBudgetsTest, APageOfPicturesFarPastItsBudgetKeepsItAndDrawsThemAgainFromTheCache) {
  // A budget of 2 MiB for the test: 300 pictures are as far past it as 5,000 past the app's.
  PageLimits limits = PageLimits::current();
  limits.pictureBytes = size_t{2} << 20;
  ScopedPageLimits small(limits);
  constexpr int kPictures = 300;
  constexpr int kSide = 120;  // 57.6 KB decoded each: the page names 17 MB of them
  // White and opaque: drawn, the last row reads 0xFF where the missing picture's box reads 0xEE.
  const std::string png = SolidPng::rgba(kSide, kSide, 0xFF);
  std::atomic<int> served{0}, underWay{0}, mostUnderWay{0};
  LoopbackServer server;
  server.routes().Get(R"(/pic/\d+\.png)", [&](const httplib::Request&, httplib::Response& res) {
    const int now = ++underWay;
    int most = mostUnderWay.load();
    while (now > most && !mostUnderWay.compare_exchange_weak(most, now)) {
    }
    res.set_content(png, "image/png");
    ++served;
    --underWay;
  });
  server.start();

  std::string html = "<body style=\"margin:0\">";
  for (int i = 0; i < kPictures; ++i) {
    html += "<img src=\"/pic/" + std::to_string(i) + ".png\" width=\"120\" height=\"120\">";
  }
  web->loadHTMLString(html, server.url("/"));
  size_t most = 0;
  ASSERT_TRUE(waitFor(
      [&] {
        most = std::max(most, web->pagePictureBytes());
        return delegate->finishes == 1;
      },
      240));
  EXPECT_EQ(served.load(), kPictures);
  EXPECT_LE(most, limits.pictureBytes);
  EXPECT_GT(most, limits.pictureBytes / 2);
  EXPECT_LE(mostUnderWay.load(), PagePictures::kMaxFetches);

  // The last row, scrolled to: its pictures, let go or not, are drawn, from the caches.
  window->layoutPass();
  const double bottom = web->scrollView()->contentSize().height - web->bounds().height();
  ASSERT_GT(bottom, 15 * web->bounds().height());
  web->scrollView()->setContentOffset(Point{0, bottom});
  ImagePtr shot;
  ASSERT_TRUE(waitFor([&] {
    shot = Renderer::render(*window, {.time = 0, .scale = 1, .statusBar = false});
    return shot && (shot->pixelAt(60, 600) & 0xFF) == 0xFF;
  }));
  EXPECT_EQ(served.load(), kPictures);
  EXPECT_LE(web->pagePictureBytes(), limits.pictureBytes);
}

TEST_F(WebPageBudgetsTest, ASelfReloadingPageStopsWhileEveryBridgeCommandReachesTheApp) {
  delegate->refused = {"ioscallback://"};
  const auto page = home.path() / "again.html";
  std::ofstream(page) << "<p>Again</p><script>location = location</script>";
  web->loadRequest(URLRequest{"file://" + page.string()});
  settle();
  home.advance(3);
  settle();
  // The app's load, then as many reloads as a page may make by itself in a second.
  EXPECT_EQ(delegate->starts, 1 + PageLoads::kSelfNavigationsPerSecond);
  EXPECT_EQ(delegate->finishes, delegate->starts);

  // Forty commands at once, each from a script of its own, then a reload: the reloads stop
  // again, and every command of every load is asked for.
  constexpr int kCommands = 40;
  std::string html;
  for (int i = 0; i < kCommands; ++i) {
    html +=
        "<script>location = 'ioscallback://copy?str=" + std::to_string(i) + "&tip=copied'</script>";
  }
  const auto commands = home.path() / "commands.html";
  std::ofstream(commands) << html << "<script>location.reload()</script>";
  delegate->asks.clear();
  web->loadRequest(URLRequest{"file://" + commands.string()});
  settle();
  int asked = 0;
  for (const auto& ask : delegate->asks) {
    if (ask.url.rfind("ioscallback://copy?str=", 0) == 0) ++asked;
  }
  // The page loaded once, then reloaded by itself a few times in its second.
  const int loads = 1 + PageLoads::kSelfNavigationsPerSecond;
  EXPECT_EQ(asked, kCommands * loads);
  EXPECT_EQ(delegate->asks.size(), static_cast<size_t>(loads + asked));
}

TEST_F(WebPageBudgetsTest, ASelectorThatMissesAtItsFirstStepIsMatchedWithinThePageBudget) {
  // Twelve descendant steps over sixty ancestors: matched by trying every choice, some 10^12.
  // The rule's result is the engine's: the paragraph is red when its first step matches.
  struct Case {
    std::string first;
    bool red;
    int copies;
  };
  // (A child step at the far left takes the way that keeps results instead of one walk up.)
  for (const Case& c : {Case{"section", false, 50}, Case{"div", true, 5}, Case{"body", true, 5},
                        Case{"section >", false, 10}, Case{"body >", true, 5}}) {
    auto doc = laidOut(nestedRulePage(c.first, c.copies));
    ASSERT_EQ(doc->texts().size(), static_cast<size_t>(c.copies)) << c.first;
    EXPECT_EQ(redPixels(*doc, "x") > 0, c.red) << c.first;
    // A bounded multiple of elements times the steps of the page's rules (13 a copy; the
    // master style sheet's own rules add to it).
    const auto copies = static_cast<size_t>(c.copies);
    const size_t elements = copies * 61 + 3;
    EXPECT_LT(doc->style().matching().work(),
              elements * (copies * 13) * (2 * StyleMatching::kKeptWork + 4))
        << c.first;
    EXPECT_EQ(doc->style().matching().dropped(), 0u) << c.first;
  }
}

TEST_F(WebPageBudgetsTest, PastTheMatchingBudgetTheRestOfThePassMatchesNothing) {
  PageLimits limits = PageLimits::current();
  limits.styleWork = 20000;
  ScopedPageLimits small(limits);
  // Each paragraph costs the rule's steps; the first ones keep the rule, the later ones lose it.
  auto doc = laidOut(nestedRulePage("div", 40));
  EXPECT_GT(doc->style().matching().dropped(), 0u);
  // The page's own style sheet only: every paragraph is still a block of its own.
  ASSERT_EQ(doc->texts().size(), 40u);
  EXPECT_GT(redPixels(*doc, "x", 0), 0);
  EXPECT_EQ(redPixels(*doc, "x", 39), 0);
}

TEST_F(WebPageBudgetsTest, TablesMadeWithCssAreLaidOutAsBlocksPastTheTableBudget) {
  // The grid budget: one row of 200 cells of 1,000 columns each is the whole budget, one more
  // cell is past it.
  ASSERT_EQ(PageLimits::current().gridCells, 200u * PageRewriter::kMaxColspan);
  auto within = laidOut(styledTableRow(200, 1000));
  EXPECT_EQ(within->style().tablesAsBlocks(), 0u);
  EXPECT_LT(within->height(), 200);  // one row
  auto past = laidOut(styledTableRow(201, 1000));
  EXPECT_EQ(past->style().tablesAsBlocks(), 1u);
  EXPECT_GT(past->height(), 201 * 10);  // a block a cell
  // The grid is the rows times the widest row, wherever that row is: the wide row first and a
  // narrow one after it is two rows of 201,000 columns.
  auto wideFirst = laidOut(std::string(kStyledTableSheet) + "<div class=t>" + styledRow(201, 1000) +
                           styledRow(1, 1) + "</div>");
  EXPECT_EQ(wideFirst->style().tablesAsBlocks(), 1u);

  // The layout work: tables nested in tables, each multiplying the work inside it. With a small
  // budget, the outer tables are kept and the inner ones laid out as blocks.
  PageLimits limits = PageLimits::current();
  limits.tableWork = 20000;
  ScopedPageLimits small(limits);
  auto nested = laidOut(kStyledTableSheet + nestedStyledTables(15, 10));
  EXPECT_GT(nested->style().tablesAsBlocks(), 0u);
  EXPECT_LT(nested->style().tablesAsBlocks(), 15u);
}

TEST_F(WebPageBudgetsTest, CellsMadeWithCssTakeTheirColspanWithinTheMemoryBudget) {
  // 20,000 cells of 1,000 columns each: a grid of 20 M cells, 2.6 GB, had the engine built it.
  std::string html = "<style>i{display:table-cell}</style>";
  for (int i = 0; i < 20000; ++i) html += "<i colspan=1000>x</i>";
  const size_t before = allocatedBytes();
  auto doc = laidOut(html);
  const size_t added = allocatedBytes() - std::min(before, allocatedBytes());
  EXPECT_EQ(doc->style().tablesAsBlocks(), 1u);
  EXPECT_LT(added, size_t{256} << 20);
}

TEST_F(WebPageBudgetsTest, LengthsFromStyleSheetsAreHeldToTheAttributesRanges) {
  // Each length at 1e9px and 1e9% (and beyond an int), from a style sheet and inline: the page
  // stays within what the held lengths make of it, and its text is where a page of that size puts
  // it.
  const char* const properties[] = {
      "width",       "margin",      "padding", "border-width", "letter-spacing", "line-height",
      "text-indent", "margin-left", "height",  "padding-top",  "min-width",      "border-spacing"};
  // (A percentage is of the page's width: 10,000% of it on two sides is some 75,000 px.)
  const double far = 10 * PageRewriter::kMaxLength;
  for (const char* property : properties) {
    // (The engine reads no exponent in a CSS number: 1e9 is written out.)
    for (const char* value : {"1000000000px", "1000000000%", "-1000000000px", "100000000000px"}) {
      const std::string declaration =
          std::string(property) + ":" + value +
          (std::string(property) == "border-width" ? ";border-style:solid" : "");
      for (bool inline_ : {false, true}) {
        const std::string html =
            inline_ ? "<div style=\"" + declaration + "\">x</div><p>after</p>"
                    : "<style>div{" + declaration + "}</style><div>x</div><p>after</p>";
        auto doc = laidOut(html);
        const std::string what = declaration + (inline_ ? " inline" : " in a sheet");
        EXPECT_GE(doc->width(), 0) << what;
        EXPECT_LE(doc->width(), far) << what;
        EXPECT_GE(doc->height(), 0) << what;
        EXPECT_LE(doc->height(), far) << what;
        for (const auto& run : doc->texts()) {
          EXPECT_LE(std::abs(run.frame.minX()), far) << what;
          EXPECT_LE(std::abs(run.frame.minY()), far) << what;
        }
      }
    }
  }
}

TEST_F(WebPageBudgetsTest, APageWhoseStyleSheetTheEngineCannotReadIsShownWithoutIt) {
  // The engine throws out of its media-query reader on an empty feature; the page is laid out
  // again without its style sheets, its text and inline styles kept.
  for (const char* sheet :
       {"<style>@media ({margin:0}is<ul><li>x</style>", "<style media=\"()\">p{color:red}</style>",
        "<style>@media (){p{color:red}}</style>"}) {
    auto doc = laidOut(std::string(sheet) + "<p>kept</p><div style=\"height:300px\">b</div>");
    bool kept = false;
    for (const auto& run : doc->texts()) kept = kept || run.text == "kept";
    EXPECT_TRUE(kept) << sheet;
    EXPECT_GE(doc->height(), 300) << sheet;
  }
}

constexpr const char* kSheetWarning = "past the bounds of its style sheets";

TEST_F(WebPageBudgetsTest, StyleSheetTextPastItsBoundsIsDroppedBeforeTheEngineReadsIt) {
  // The pages whose style sheets the engine read in the square of their length (the 8 KB
  // selector took 748 MB, the 100 rules 52 s, `@media` 8,000 deep 1.2 GB, `:not(` 10,000 deep
  // 654 MB), and pieces just past each bound. Each is dropped with its rule or block, with one
  // warning; the rule before it still applies.
  struct Case {
    std::string name;
    std::string sheet;
    size_t dropped;
  };
  const size_t bytes = StyleSheetBudget::kMaxSelectorBytes;
  const size_t steps = StyleSheetBudget::kMaxSelectorSteps;
  const size_t nots = StyleSheetBudget::kMaxNotNesting;
  const size_t blocks = StyleSheetBudget::kMaxBlockNesting;
  const std::vector<Case> cases = {
      {"a~a~…~p of 8 KB", chain("a~", "p", size_t{8} * 1024) + "{color:blue}", 1},
      {"100 rules of 4 KB", repeated(chain("div ", "p", size_t{4} * 1024) + "{color:blue}", 100),
       100},
      {"@media 8,000 deep",
       repeated("@media all{", 8000) + "p{color:blue}" + std::string(8000, '}'), 1},
      {":not( 10,000 deep",
       "p" + repeated(":not(", 10000) + "a" + std::string(10000, ')') + "{color:blue}", 1},
      {"a selector a byte past", longSelector(bytes + 1) + "{color:blue}", 1},
      {"a step past", chain("p>", "p", 2 * steps + 1) + "{color:blue}", 1},
      {":not( a level past",
       "p" + repeated(":not(", nots + 1) + "a" + std::string(nots + 1, ')') + "{color:blue}", 1},
      {"blocks a level past (a rule's own block is one)",
       repeated("@media all{", blocks) + "p{color:blue}" + std::string(blocks, '}'), 1},
      {"another at-rule a level past",
       repeated("@media all{", blocks - 1) + "@font-face{x{" + std::string(blocks + 1, '}'), 1},
      {"a list with one selector past", "b," + longSelector(bytes + 1) + "{color:blue}", 1},
      // Within every bound: the rule stays (and, later in the sheet, would win).
      {"a selector of the bound", longSelector(bytes) + "{}", 0},
      {"steps to the bound", chain("p>", "p", 2 * steps - 1) + "{}", 0},
      {"blocks to the bound",
       repeated("@media all{", blocks - 1) + "b{}" + std::string(blocks - 1, '}'), 0},
      {"ordinary", "@media screen{div > p:not(.a):first-child, b ~ i{}} a[title~=x]{}", 0},
  };
  for (const Case& c : cases) {
    TestHome home;
    const std::string html = "<style>p{color:red}" + c.sheet + "</style><p>x</p>";
    PeakMemory::resetPeak();
    const long long before = PeakMemory::read("VmRSS:");
    auto doc = laidOut(html);
    const long long added = PeakMemory::read("VmHWM:") - before;
    EXPECT_EQ(doc->style().sheets().dropped(), c.dropped) << c.name;
    EXPECT_GT(redPixels(*doc, "x"), 0) << c.name;
    EXPECT_EQ(logged(home, kSheetWarning), c.dropped > 0 ? 1u : 0u) << c.name;
    // Within the memory goal: 300 MB above the app at rest (the sanitizer's own copies and
    // quarantine included).
    EXPECT_LT(added, 300LL << 20) << c.name;
  }
}

TEST_F(WebPageBudgetsTest, PastItsBytesThePageKeepsTheStyleSheetsBeforeAndNeverTheMasterOne) {
  // The page's sheets in all: what comes after the bound is dropped, later sheets too, with one
  // warning; the rules before it apply.
  PageLimits limits = PageLimits::current();
  limits.sheetBytes = 30;
  {
    ScopedPageLimits small(limits);
    TestHome home;
    auto doc = laidOut("<style>p{color:red}</style><p>x</p><style>i{color:blue}" +
                       std::string(64, ' ') + "p{color:blue}</style><style>p{color:blue}</style>");
    EXPECT_EQ(doc->style().sheets().dropped(), 2u);
    EXPECT_GT(redPixels(*doc, "x"), 0);
    EXPECT_EQ(logged(home, kSheetWarning), 1u);
  }
  // Nothing of the page's sheets at all: the master style sheet still makes the paragraphs
  // blocks of their own.
  limits.sheetBytes = 0;
  limits.selectorBytes = 0;
  ScopedPageLimits none(limits);
  auto doc = laidOut("<style>p{display:inline}</style><p>one</p><p>two</p>");
  ASSERT_EQ(doc->texts().size(), 2u);
  EXPECT_GT(doc->texts()[1].frame.minY(), doc->texts()[0].frame.maxY() - 1);
}

TEST_F(WebPageBudgetsTest, AStyleSheetEndingInAnOpenCommentIsReadWithoutIt) {
  // The engine never ended on a sheet of one character and then "/*" with no end. Comments are
  // taken out as the engine takes them out: from "/*" to "*/" or to the end, braces and all.
  struct Case {
    const char* sheet;
    bool red;
  };
  for (const Case& c : {Case{"p/*{color:red}", false}, Case{" /*", false},
                        Case{"p{color:red} /*", true}, Case{"p{color:red/* } */}", true},
                        Case{"/**/p{color:red}/* a */ /*/ p{color:blue} */", true}}) {
    auto doc = laidOut(std::string("<style>") + c.sheet + "</style><p>x</p>");
    ASSERT_EQ(doc->texts().size(), 1u) << c.sheet;
    EXPECT_EQ(redPixels(*doc, "x") > 0, c.red) << c.sheet;
    EXPECT_EQ(doc->style().sheets().dropped(), 0u) << c.sheet;
  }
}

TEST_F(WebPageBudgetsTest, NotsArgumentIsCountedEachTimeTheEngineReadsItAgain) {
  // `p:not(.a.a…)`: the engine reads the argument's 10,000 classes again for every paragraph
  // it tries, then tries them: two units of work a class. (The sheet's bound on a selector's
  // bytes is lifted here, and the matching budget made small, to reach the matching.)
  constexpr size_t kClasses = 10000;
  PageLimits limits = PageLimits::current();
  limits.selectorBytes = 4 * kClasses;
  limits.styleWork = 1 << 20;
  ScopedPageLimits small(limits);
  std::string html = "<style>p:not(" + repeated(".a", kClasses) + "){color:red}</style>";
  constexpr size_t kParagraphs = 200;
  html += repeated("<p>x</p>", kParagraphs);
  auto doc = laidOut(html);
  const StyleMatching& matching = doc->style().matching();
  ASSERT_GT(matching.dropped(), 0u);
  // The paragraphs tried before the budget ran out (the page's one rule each) ...
  const size_t tried = kParagraphs + 4 - matching.dropped();
  EXPECT_GT(redPixels(*doc, "x", 0), 0);
  EXPECT_EQ(redPixels(*doc, "x", kParagraphs - 1), 0);
  // ... are those whose reading of the argument the budget paid for.
  EXPECT_LE(tried, limits.styleWork / (2 * kClasses) + 1);

  // The same classes outside a :not are read once, with the sheet: a unit a class on each of the
  // page's elements (the paragraphs and html, head, style and body), and what the master style
  // sheet's rules cost, not a reading of them on each.
  limits.styleWork = PageLimits::defaults().styleWork;
  ScopedPageLimits whole(limits);
  auto plain = laidOut("<style>p" + repeated(".a", kClasses) + "{color:red}</style>" +
                       repeated("<p>x</p>", kParagraphs));
  EXPECT_EQ(plain->style().matching().dropped(), 0u);
  EXPECT_LT(plain->style().matching().work(), (kParagraphs + 4) * kClasses * 3 / 2);
}

TEST_F(WebPageBudgetsTest, ARulesDeclarationsAreCountedForEveryElementTheyApplyTo) {
  // The engine reads a rule's declarations again for every element the rule applies to: 250 KB of
  // them over 2,000 paragraphs held the main thread 11.7 s. Here 20 KB over 200 paragraphs, with a
  // small matching budget: the paragraphs styled are those whose reading the budget paid for.
  PageLimits limits = PageLimits::current();
  limits.styleWork = 1 << 20;
  ScopedPageLimits small(limits);
  const std::string declarations = repeated("color:red;", 2000);
  constexpr size_t kParagraphs = 200;
  auto doc = laidOut("<style>p{" + declarations + "}</style>" + repeated("<p>x</p>", kParagraphs));
  const size_t dropped = doc->style().matching().dropped();
  ASSERT_GT(dropped, 0u);
  EXPECT_GT(redPixels(*doc, "x", 0), 0);
  EXPECT_EQ(redPixels(*doc, "x", kParagraphs - 1), 0);
  const size_t styled = kParagraphs - dropped;
  EXPECT_LE(styled,
            limits.styleWork / (declarations.size() / StyleMatching::kDeclarationBytes) + 1);
}

}  // namespace
}  // namespace kit::testing
