// The web view against the demo content server started in this process, over real HTTP.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "../net/LoopbackPeers.h"
#include "WebTestSupport.h"
#include "kit/foundation/Bundle.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/media/ImageData.h"
#include "kit/net/BodyLimits.h"
#include "kit/net/CookieStorage.h"
#include "kit/net/HttpClient.h"
#include "kit/net/SyncFetch.h"
#include "kit/render/ViewTreeDump.h"
#include "tests/support/LoopbackDemoServer.h"

namespace kit::testing {
namespace {

constexpr const char* kUserAgent = "MirthlyWebTest/1.0 client-mtly-ios;{TerminalType:test};";

class WebViewEndToEndTest : public WebViewFixture {
 protected:
  WebViewEndToEndTest() {
    // EXPECT rather than ASSERT here, so a server that fails to start is recorded as a failure
    // while the test body still runs and its requests then fail.
    EXPECT_TRUE(server.start());
    base = server.baseUrl();
    // Clearing the shared store before each test means a session cookie can only come from a
    // sign-in made inside the same test. The destructor clears it again before stopping the
    // server.
    CookieStorage::shared().deleteAllCookies();
    UserDefaults::standard().registerDefaults({{"UserAgent", kUserAgent}});
  }
  ~WebViewEndToEndTest() override {
    CookieStorage::shared().deleteAllCookies();
    server.stop();
  }

  // The texts the view-tree dump lists for the page.
  std::vector<std::string> dumpedTexts() {
    // Layout runs first so the dump reflects the page as it stands now rather than an earlier
    // pass.
    window->layoutPass();
    std::vector<std::string> texts;
    // The walk is a std::function so the lambda can call itself. It visits a node before its
    // subviews and appends the "text" of every entry under any node carrying a "page" key, so the
    // order of the result follows the view tree.
    std::function<void(const Json&)> walk = [&](const Json& entry) {
      if (entry.contains("page")) {
        for (const auto& t : entry["page"]["texts"]) texts.push_back(t["text"]);
      }
      if (entry.contains("subviews")) {
        for (const auto& sub : entry["subviews"]) walk(sub);
      }
    };
    walk(dumpViewTree(*window));
    return texts;
  }

  mirthly::testing::LoopbackDemoServer server;
  std::string base;
};

TEST_F(WebViewEndToEndTest, AHostedPageLoadsWithTheUserAgentAndTheCookieTheServerSetEarlier) {
  // Signing in makes the server set its session cookie in the shared store.
  bool signedIn = false;
  // Both the success and the error callback set the flag, so the wait ends either way. Only the
  // cookie check that follows shows that the sign-in really succeeded.
  HttpClient client;
  client.POST(
      base + "/Login/MobileLogin", {{"phone", "13800000001"}, {"pwd", "demo1234"}, {"key", "1"}},
      [&](const Record&) { signedIn = true; }, [&](const HttpError&) { signedIn = true; });
  ASSERT_TRUE(waitFor([&] { return signedIn; }));
  // The cookie must already sit in the shared store when the web view loads, or the page request
  // could not carry it.
  ASSERT_FALSE(CookieStorage::shared().cookieHeaderForURL(base + "/My").empty());

  web->loadRequest(URLRequest{base + "/My"});
  ASSERT_TRUE(waitForFinish());
  // One start, for the top-level load. Its ask is the first one the delegate records and is typed
  // Other, since the app and not the page started it.
  EXPECT_EQ(delegate->starts, 1);
  ASSERT_GE(delegate->asks.size(), 1u);
  EXPECT_EQ(delegate->asks[0].url, base + "/My");
  EXPECT_EQ(delegate->asks[0].type, WebViewNavigationType::Other);
  EXPECT_FALSE(web->isLoading());
  EXPECT_EQ(web->URL(), base + "/My");

  // The server's own record of the request shows the header values exactly as they arrived over
  // HTTP, independent of what the web view reports.
  const auto requests = server.requestsTo("/My");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["headers"].value("User-Agent", ""), kUserAgent);
  EXPECT_NE(requests[0]["headers"].value("Cookie", "").find("MirthlySession="), std::string::npos);
  EXPECT_EQ(requests[0]["member"], 101);
  // The page is the member's own: it shows the name.
  const auto texts = dumpedTexts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "演示用户小明"), texts.end());

  EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.title"), "我的");
  // The page's inline script told the app the member is signed in, by navigation.
  ASSERT_TRUE(waitFor([&] { return delegate->asks.size() >= 2; }));
  EXPECT_EQ(delegate->asks[1].url, "ioscallback://login?status=1");
  EXPECT_EQ(delegate->asks[1].type, WebViewNavigationType::Other);
}

TEST_F(WebViewEndToEndTest,
       AButtonWhoseScriptChangesTheLocationAsksAsOtherAndARefusalLoadsNothing) {
  // The delegate declines navigations matching this entry, so the page's callback is asked about
  // but must not load.
  delegate->refused = {"ioscallback://"};
  web->loadRequest(URLRequest{base + "/about"});
  ASSERT_TRUE(waitForFinish());
  EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.title"), "关于我们");

  tapText("返回首页");
  ASSERT_TRUE(waitFor([&] { return delegate->asks.size() == 2; }));
  EXPECT_EQ(delegate->asks[1].url, "ioscallback://closeCurrentWindow");
  EXPECT_EQ(delegate->asks[1].type, WebViewNavigationType::Other);
  // Advancing the clock half a second gives any load caused by the declined navigation time to
  // show. One start and an unchanged URL prove that none began.
  home.advance(0.5);
  EXPECT_EQ(delegate->starts, 1);
  EXPECT_FALSE(web->isLoading());
  EXPECT_EQ(web->URL(), base + "/about");

  // Allowed, an address of another scheme still loads nothing and reports nothing.
  delegate->refused.clear();
  web->loadHTMLString("<button onclick=\"location.href='ioscallback://x'\">Go</button>",
                      base + "/");
  // Waits for the second finish, counting the one from the first page.
  ASSERT_TRUE(waitForFinish(2));
  tapText("Go");
  // Even with nothing refused, the custom scheme only reaches the delegate: no new start and no
  // failure follows.
  ASSERT_TRUE(waitFor([&] { return delegate->asks.back().url == "ioscallback://x"; }));
  EXPECT_EQ(delegate->asks.back().type, WebViewNavigationType::Other);
  home.advance(0.5);
  EXPECT_EQ(delegate->starts, 2);
  EXPECT_TRUE(delegate->failures.empty());
}

TEST_F(WebViewEndToEndTest, ALinkTapAsksAsLinkClickedAndLoadsThePage) {
  web->loadHTMLString("<p>Before <a href=\"/about\">About us</a> after</p>", base + "/start.html");
  ASSERT_TRUE(waitForFinish());
  tapText("About us");
  // Checked right after the tap without waiting, because the ask is made synchronously during the
  // tap.
  ASSERT_EQ(delegate->asks.size(), 2u);
  EXPECT_EQ(delegate->asks[1].url, base + "/about");
  EXPECT_EQ(delegate->asks[1].type, WebViewNavigationType::LinkClicked);
  ASSERT_TRUE(waitForFinish(2));
  EXPECT_EQ(web->URL(), base + "/about");
  EXPECT_EQ(web->pageTitle(), "关于我们");

  // Back goes to the page loaded from the string, as a back navigation.
  ASSERT_TRUE(web->canGoBack());
  web->goBack();
  // goBack asks the delegate at once, typed BackForward, before the load finishes.
  EXPECT_EQ(delegate->asks.back().type, WebViewNavigationType::BackForward);
  ASSERT_TRUE(waitForFinish(3));
  EXPECT_EQ(web->URL(), base + "/start.html");
  // The page loaded from the string is the first history entry, so nothing lies behind it.
  EXPECT_FALSE(web->canGoBack());
}

TEST_F(WebViewEndToEndTest, TheOfflinePageRetriesByLinkAndItsReloadAsksAsReload) {
  const auto html = Bundle::main().textResource("error_network.", "html");
  ASSERT_TRUE(html.has_value());
  // The bundle root with a trailing slash serves as the base, so relative references in the
  // bundled page resolve inside the bundle.
  const std::string bundleURL = "file://" + Bundle::main().root().string() + "/";
  web->loadHTMLString(*html, bundleURL);
  ASSERT_TRUE(waitForFinish());
  EXPECT_EQ(web->pageTitle(), "网络连接失败");
  const auto texts = dumpedTexts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "网络连接失败"), texts.end());

  // Both schemes are declined, so the reload and the retry link are asked about and then dropped;
  // the single start on the next checks depends on this.
  delegate->refused = {"file://", "ioscallback://"};
  web->reload();
  // The reload is asked synchronously, with the bundle base as its URL and the type Reload.
  ASSERT_EQ(delegate->asks.size(), 2u);
  EXPECT_EQ(delegate->asks[1].url, bundleURL);
  EXPECT_EQ(delegate->asks[1].type, WebViewNavigationType::Reload);

  tapText("点击重试");
  ASSERT_EQ(delegate->asks.size(), 3u);
  EXPECT_EQ(delegate->asks[2].url, "ioscallback://RefreshErrorPage");
  EXPECT_EQ(delegate->asks[2].type, WebViewNavigationType::LinkClicked);
  home.advance(0.5);
  EXPECT_EQ(delegate->starts, 1);
}

TEST_F(WebViewEndToEndTest, AnAddressNobodyAnswersFailsWithCannotConnectAndThatAddress) {
  std::string url;
  {
    // The socket only lends a loopback address. Leaving the block closes it, so nothing answers at
    // url when the load runs.
    LoopbackSocket closed(false);
    url = closed.url("/My");
  }
  web->loadRequest(URLRequest{url});
  ASSERT_TRUE(waitFor([&] { return !delegate->failures.empty(); }));
  EXPECT_EQ(delegate->failures[0].code, URLError::CannotConnectToHost);
  EXPECT_EQ(delegate->failures[0].failingURL, url);
  EXPECT_FALSE(web->isLoading());
  // A failed load reports only the failure, never a finish.
  EXPECT_EQ(delegate->finishes, 0);
}

TEST_F(WebViewEndToEndTest, AllInlineScriptsOfALoadShareOneBudgetAndASpentPageRunsNoneOfItsOwn) {
  TickingScriptClock clock(0.01);  // a second of budget is 100 looks at the clock
  // The first script never ends, so it alone spends the whole load's budget. The later ones would
  // either spin as well or change the title, and either outcome would show if they ran.
  const std::string hostile =
      "<script>var n = 0; while (true) { n++; }</script>"
      "<script>/(a|a)*b/.test('aaaaaaaaaaaaaaaaaaaaaaaaaa')</script>"
      "<script>for (;;) { new Array(10000).join('x') }</script>"
      "<script>for (;;) { new Array(100000).join('x') }</script>"
      "<script>document.title = 'ran on';</script>";
  web->loadHTMLString("<title>Still here</title>" + hostile +
                          "<p><button onclick=\"document.title = 'tapped'\">Tap</button></p>",
                      base + "/");
  ASSERT_TRUE(waitForFinish());
  // One budget for the load: the first script spent it, the others never started.
  EXPECT_LT(clock.now(), 1.2);
  EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.title"), "Still here");
  // A non-zero n proves the first script did run until it was cut off.
  EXPECT_NE(web->stringByEvaluatingJavaScriptFromString("n"), "0");
  // The page's handlers stay off; the app's evaluations work.
  tapText("Tap");
  EXPECT_EQ(web->pageTitle(), "Still here");
  EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("1 + 1"), "2");
  // An evaluation by the app has a short budget of its own and leaves the next one working.
  const double before = clock.now();
  // An evaluation cut off by its budget answers with an empty string.
  EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("for (;;) {}"), "");
  EXPECT_LT(clock.now() - before, PageScript::kAppEvaluationSeconds + 0.05);
  EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("'ok'"), "ok");
  // The next load runs its scripts again.
  web->loadHTMLString("<title>Fresh</title><script>document.title = 'ran';</script>", base + "/");
  ASSERT_TRUE(waitForFinish(2));
  EXPECT_EQ(web->pageTitle(), "ran");
}

TEST_F(WebViewEndToEndTest, EachTapHasABudgetAndOneThatSpendsItStopsThePagesHandlers) {
  TickingScriptClock clock(0.01);
  web->loadHTMLString(
      "<title>Page</title><script>function SetOpenID() { for (;;) {} }</script>"
      "<p><button onclick=\"document.title = 'first'\">First</button></p>"
      "<p><button onclick=\"for (;;) { new Array(100000).join('x') }\">Spin</button></p>"
      "<p><button onclick=\"document.title = 'second'\">Second</button></p>",
      base + "/");
  ASSERT_TRUE(waitForFinish());
  // The app's evaluation that runs into the page's own loop spends only its own budget.
  EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("SetOpenID('o', 'u', 1)"), "");
  tapText("First");
  EXPECT_EQ(web->pageTitle(), "first");
  // Repeated taps each start with a fresh budget, so several cheap handlers in a row do not use up
  // anything.
  tapText("First");
  tapText("First");
  const double before = clock.now();
  tapText("Spin");
  // The spinning handler is stopped after one tap budget plus the clock's tick margin.
  EXPECT_LT(clock.now() - before, PageScript::kTimeLimitSeconds + 0.05);
  tapText("Second");
  // Once a handler has spent its budget, later handlers no longer run, so the title set by the
  // first button stays.
  EXPECT_EQ(web->pageTitle(), "first");
  EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.title = 'app'"), "app");
}

TEST_F(WebViewEndToEndTest, APageOverTheLimitFailsWithItsOwnCodeAndIsNeverParsed) {
  constexpr std::size_t kLimit = 4096;
  // The test narrows the page limit to kLimit for this test.
  BodyLimits::set(kLimit, 0, 0);
  // A page exactly at the limit, the same page one byte longer, and a long one sent in chunks
  // with no length announced; each would set the title if it were parsed.
  auto page = [](std::size_t size) {
    std::string html = "<title>Parsed</title><script>document.title = 'ran';</script><p>";
    // The prefix is padded with 'x' to exactly size bytes, so size must not be smaller than the
    // prefix.
    html.append(size - html.size(), 'x');
    return html;
  };
  LoopbackServer pages;
  pages.routes().Get("/fits", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(page(kLimit), "text/html");
  });
  pages.routes().Get("/long", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(page(kLimit + 1), "text/html");
  });
  pages.routes().Get("/chunked", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/html", [&](size_t offset, httplib::DataSink& sink) {
      // The first chunk is a 1000-byte page and each later chunk is 1000 'y's. done comes only
      // after offset passes 100000, so by the fifth chunk the body, with no length announced,
      // already exceeds 4096 bytes.
      const std::string chunk = offset == 0 ? page(1000) : std::string(1000, 'y');
      sink.write(chunk.data(), chunk.size());
      if (offset > 100000) sink.done();
      return true;
    });
  });
  pages.start();

  web->loadRequest(URLRequest{pages.url("/fits")});
  ASSERT_TRUE(waitForFinish());
  EXPECT_EQ(web->pageTitle(), "ran");
  // With an empty base, this page's URL reads about:blank. The oversize loads below must leave
  // both this title and this URL in place.
  web->loadHTMLString("<title>Shown</title>", "");
  ASSERT_TRUE(waitForFinish(2));

  const std::string tooLong[] = {pages.url("/long"), pages.url("/chunked")};
  for (const std::string& url : tooLong) {
    delegate->failures.clear();
    web->loadRequest(URLRequest{url});
    ASSERT_TRUE(waitFor([&] { return !delegate->failures.empty(); })) << url;
    EXPECT_EQ(delegate->failures[0].code, WebView::kPageTooLargeErrorCode) << url;
    EXPECT_EQ(delegate->failures[0].failingURL, url);
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(web->pageTitle(), "Shown") << url;
    EXPECT_EQ(web->URL(), "about:blank") << url;
  }
  // A page handed over as a string is held to the same limit.
  delegate->failures.clear();
  web->loadHTMLString(page(kLimit + 1), base + "/");
  ASSERT_TRUE(waitFor([&] { return !delegate->failures.empty(); }));
  EXPECT_EQ(delegate->failures[0].code, WebView::kPageTooLargeErrorCode);
  EXPECT_EQ(web->pageTitle(), "Shown");
  // Two finishes: the page that fits and the string page. Neither oversize load nor the oversize
  // string added one.
  EXPECT_EQ(delegate->finishes, 2);
}

TEST_F(WebViewEndToEndTest, APictureFromTheImageHostIsDrawnWhereItsTagStands) {
  const std::string picture = base + "/images/jokeslogo.png";
  auto bytes = SyncFetch::dataWithContentsOfURL(picture, 10);
  ASSERT_TRUE(bytes.has_value());
  // The picture is decoded directly from the same bytes the server serves, as the reference for
  // the pixels.
  ImagePtr original = imageWithData(*bytes);
  ASSERT_TRUE(original);

  web->loadHTMLString(
      "<body style=\"margin:0\"><div style=\"height:40px\">Top</div>"
      "<img src=\"/images/jokeslogo.png\" width=\"120\" height=\"120\"></body>",
      base + "/");
  ASSERT_TRUE(waitForFinish());  // the finish waits for the picture
  // Rendered at scale 2, so a point p lands on pixel 2p.
  ImagePtr shot = Renderer::render(*window, {.time = 0, .scale = 2, .statusBar = false});
  ASSERT_TRUE(shot);
  // Sample a grid inside the tag's box and compare with the picture scaled to it.
  int compared = 0, close = 0;
  // A 7 by 7 grid strictly inside the box, every 15 points, stays away from the edges where
  // scaling blends neighbouring pixels.
  for (int i = 1; i < 8; ++i) {
    for (int j = 1; j < 8; ++j) {
      const double x = 120.0 * i / 8, y = 120.0 * j / 8;
      // Each point is mapped into the original's pixel grid (size times scale). For x = 60 on a
      // 240-pixel-wide picture, the column is 60 / 120 * 240 = 120.
      const unsigned want =
          original->pixelAt(int(x / 120 * original->size().width * original->scale()),
                            int(y / 120 * original->size().height * original->scale()));
      // The image sits below the 40-point div, with zero body margin, so its points are offset by
      // 40 in y and then doubled for the scale.
      const unsigned got = shot->pixelAt(int(x * 2), int((40 + y) * 2));
      auto channelsClose = [&](int shift) {
        // The red, green and blue channels sit at bits 16, 8 and 0. Each must be within 40 of the
        // reference.
        return std::abs(int((want >> shift) & 0xFF) - int((got >> shift) & 0xFF)) < 40;
      };
      ++compared;
      if (channelsClose(16) && channelsClose(8) && channelsClose(0)) ++close;
    }
  }
  // Integer division: 49 samples need at least 44 close ones.
  EXPECT_GE(close, compared * 9 / 10) << close << " of " << compared;
}

TEST_F(WebViewEndToEndTest, AnHttpPageNeverOpensALocalFile) {
  web->loadHTMLString("<a href=\"file:///etc/hostname\">Local file</a>", base + "/");
  ASSERT_TRUE(waitForFinish());
  tapText("Local file");
  home.advance(0.5);
  // The file link is refused before the delegate is consulted, so only the initial load's ask is
  // recorded.
  EXPECT_EQ(delegate->asks.size(), 1u);  // refused before the delegate is asked
  EXPECT_EQ(delegate->starts, 1);
  EXPECT_EQ(web->URL(), base + "/");

  // A page that came from a file may open another one.
  const std::filesystem::path other = home.path() / "other.html";
  { std::ofstream(other) << "<title>Other</title>"; }
  web->loadHTMLString("<a href=\"other.html\">Next file</a>",
                      "file://" + home.path().string() + "/");
  ASSERT_TRUE(waitForFinish(2));
  tapText("Next file");
  ASSERT_TRUE(waitForFinish(3));
  EXPECT_EQ(delegate->asks.back().type, WebViewNavigationType::LinkClicked);
  EXPECT_EQ(web->pageTitle(), "Other");
}

// A page placed below the window's top (as inside a table's header) is found and tapped where it
// shows, not where it would be at the window's origin.
TEST_F(WebViewEndToEndTest, APageBelowTheWindowsTopTakesTapsWhereItShows) {
  auto holder = View::create({0, 40, 375, 500});
  window->addSubview(holder);
  holder->addSubview(web);
  // The holder starts at window y 40 and the web view at 120 inside it, so the page's top is at
  // window y 160. That is why the link's point must fall between 160 and 200.
  web->setFrame({0, 120, 375, 300});
  web->loadHTMLString("<p><a href=\"" + base + "/about\">Next</a></p>", base + "/");
  ASSERT_TRUE(waitForFinish());
  window->layoutPass();
  const auto point = web->windowPointOfText("Next");
  ASSERT_TRUE(point);
  EXPECT_GT(point->y, 160);
  EXPECT_LT(point->y, 200);
  // The tap goes through the window at the point the text occupies, so it reaches the web view
  // only if hit-testing uses the nested offsets.
  TouchDriver(*window).tap(*point);
  ASSERT_TRUE(waitForFinish(2));
  EXPECT_EQ(delegate->asks.back().type, WebViewNavigationType::LinkClicked);
  EXPECT_EQ(web->URL(), base + "/about");
}

TEST_F(WebViewEndToEndTest, EmojiOnAPageAreDrawnInColour) {
  web->loadHTMLString(
      "<body style=\"margin:0\"><p style=\"margin:0;font-size:32px\">"
      "\xF0\x9F\xA4\xA3\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD</p></body>",
      base + "/");
  ASSERT_TRUE(waitForFinish());
  ImagePtr shot = Renderer::render(*window, {.time = 0, .scale = 2, .statusBar = false});
  ASSERT_TRUE(shot);
  // Both faces stand in the first 80 points of the first line: colour there, as a box would not.
  auto colourful = [&](int x0, int x1) {
    int n = 0;
    // Ninety pixel rows are 45 points at scale 2, enough to cover the 32-pixel line at the top of
    // the page.
    for (int y = 0; y < 90; ++y) {
      for (int x = x0; x < x1; ++x) {
        const unsigned p = shot->pixelAt(x, y);
        const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
        if (std::max({r, g, b}) - std::min({r, g, b}) > 60) ++n;
      }
    }
    return n;
  };
  // Pixels 0 to 64 are the first 32 points and 64 to 160 the next 48, so each glyph is checked for
  // colour on its own.
  EXPECT_GT(colourful(0, 64), 400);
  EXPECT_GT(colourful(64, 160), 400);
}

TEST_F(WebViewEndToEndTest, TheAboutPageRendersItsText) {
  web->loadRequest(URLRequest{base + "/about"});
  ASSERT_TRUE(waitForFinish());
  ImagePtr shot = Renderer::render(*window, {.time = 0, .scale = 2, .statusBar = false});
  ASSERT_TRUE(shot);
  // The rendered page is also written out as a PNG in the test binary directory.
  Renderer::writePng(*shot, std::filesystem::path(MIRTHLY_TEST_BINARY_DIR) / "about-page.png");
  // Each visible line of text the page lists has ink where it stands.
  window->layoutPass();
  std::vector<std::string> texts = dumpedTexts();
  ASSERT_FALSE(texts.empty());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "关于我们"), texts.end());
  int inked = 0;
  std::function<void(const Json&)> walk = [&](const Json& entry) {
    if (entry.contains("page")) {
      for (const auto& t : entry["page"]["texts"]) {
        const auto& f = t["frame"];
        // The background is sampled one pixel left of the frame's top-left corner, clamped at
        // column 0 for frames touching the left edge.
        const unsigned background =
            shot->pixelAt(int(f[0].get<double>() * 2) - 1 < 0 ? 0 : int(f[0].get<double>() * 2) - 1,
                          int(f[1].get<double>() * 2));
        int differing = 0;
        // The frame is scaled by 2 into pixels, and the count covers every pixel in it that
        // differs from the sampled background.
        for (int y = int(f[1].get<double>() * 2);
             y < int((f[1].get<double>() + f[3].get<double>()) * 2); ++y) {
          for (int x = int(f[0].get<double>() * 2);
               x < int((f[0].get<double>() + f[2].get<double>()) * 2); ++x) {
            if (shot->pixelAt(x, y) != background) ++differing;
          }
        }
        // More than 20 differing pixels counts as ink; fewer could be anti-aliasing spilling in
        // from neighbouring text.
        if (differing > 20) ++inked;
      }
    }
    if (entry.contains("subviews")) {
      for (const auto& sub : entry["subviews"]) walk(sub);
    }
  };
  walk(dumpViewTree(*window));
  // Every text the dump lists must be inked. Both counts come from walks over the same dump.
  EXPECT_EQ(inked, static_cast<int>(texts.size()));
}

}  // namespace
}  // namespace kit::testing
