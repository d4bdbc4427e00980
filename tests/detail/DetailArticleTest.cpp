// The web page in the detail header: an article's body (what it may run, reach and open) and a
// video's page.

#include <nlohmann/json.hpp>

#include "DetailTestSupport.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/media/ImageData.h"
#include "kit/ui/Application.h"
#include "kit/ui/GraphicsContext.h"

namespace mirthly::detailtest {
namespace {

class DetailArticleTest : public DetailScreenTest {
 protected:
  void SetUp() override { kit::Application::shared().resetForTesting(); }
  void TearDown() override { kit::Application::shared().resetForTesting(); }

  // Only Arti_Content of the type "4" record is replaced, so each test controls just the article's
  // HTML. The screen opens with one comment already loaded.
  void openArticle(const std::string& body) {
    kit::Json item = record("4");
    item["Arti_Content"] = body;
    openLoaded("4", item, comments(1, 1));
  }
  // A PNG 20 pixels wide and `height` high.
  static std::string picture(int height) {
    // The third argument is 1, so the image's size follows `height` as given. The 400-high picture
    // below can then be told apart by the page's height.
    kit::ImageContext context({20, static_cast<double>(height)}, true, 1);
    context.context().setFillColor(kit::Color::fromRGB(255, 110, 39));
    context.context().fillRect({0, 0, 20, static_cast<double>(height)});
    // The encoded bytes become the file contents that the tests write into Caches.
    return kit::PNGRepresentation(context.image()).value();
  }
};

TEST_F(DetailArticleTest, TheBodysScriptsDoNotRunAndItsPicturesReachNoFile) {
  // The picture sits in Caches beside where the body is kept, under the page's own base.
  ASSERT_TRUE(kit::files::writeAtomically(kit::paths::caches() / "pic.png", picture(400)));
  openArticle(
      "<p>正文</p>"
      "<script>location.href='http://img.test/ran';</script>"
      "<img src=\"pic.png\">");
  // One second gives the page time to load and run any script. The zero advance that follows
  // flushes the tasks that loading queued.
  home.advance(1);
  home.advance(0);
  // If the inline script had run, its navigation would have reached the fake transport as a
  // request to /ran.
  EXPECT_FALSE(net.lastRequest("/ran")) << "the inline script ran";
  EXPECT_EQ(pageText(), "正文");
  const auto page = headerPage();
  ASSERT_TRUE(page);
  EXPECT_LT(page->frame().height(), 400) << "the picture from Caches was shown";
  // The page has finished loading, so the checks above are not racing a load that is still
  // pending.
  EXPECT_FALSE(page->isLoading());
}

TEST_F(DetailArticleTest, OnlyWebLinksOpenAndTheyOpenInTheHeader) {
  // A real file beside the body means the relative "secret.txt" link would find something if file
  // links were followed.
  ASSERT_TRUE(kit::files::writeAtomically(kit::paths::caches() / "secret.txt", "秘密"));
  openArticle(
      "<p>正文</p>"
      "<p><a href=\"about:blank\">空白页</a></p>"
      "<p><a href=\"tel:10086\">拨号</a></p>"
      "<p><a href=\"ioscallback://enterDetail?id=1&type=1\">进入</a></p>"
      "<p><a href=\"weixin://dl/business\">微信</a></p>"
      "<p><a href=\"secret.txt\">文件</a></p>"
      "<p><a href=\"javascript:location.href='http://img.test/js'\">脚本</a></p>"
      "<p><a href=\"http://img.test/next.html\">下一页</a></p>");
  const auto page = headerPage();
  ASSERT_TRUE(page);
  const std::string articleURL = page->URL();
  // rfind with position 0 is a starts-with test: the article body is shown from a local file.
  ASSERT_EQ(articleURL.rfind("file://", 0), 0u);
  const std::string shown = pageText();

  // Each of these links is not a plain web link: about:, tel:, two custom schemes, a relative file
  // and javascript:. Every one must leave the page, its text and the application untouched.
  for (const std::string link : {"空白页", "拨号", "进入", "微信", "文件", "脚本"}) {
    SCOPED_TRACE(link);
    // A layout pass before each lookup keeps the link's window point current after the previous
    // tap.
    window->layoutPass();
    const auto point = page->windowPointOfText(link);
    ASSERT_TRUE(point);
    touch.tap(*point);
    home.advance(0.5);
    home.advance(0);
    EXPECT_EQ(page->URL(), articleURL);
    EXPECT_EQ(pageText(), shown);
    EXPECT_TRUE(kit::Application::shared().openedURLs().empty());
    // Following the javascript: link would have sent a request to /js.
    EXPECT_TRUE(net.requestsTo("/js").empty());
  }
  // Comparing pointers shows the same page object is kept; a rebuilt header would hold a new one.
  EXPECT_EQ(headerPage(), page) << "the header was not rebuilt";

  kit::testing::FakeTransport::Answer next;
  next.contentType = "text/html";
  next.body = "<p>下一页的内容</p>";
  // The answer is registered before the tap, so the navigation is answered within the advances
  // that follow.
  net.respond("GET", "/next.html", next);
  const auto point = page->windowPointOfText("下一页");
  ASSERT_TRUE(point);
  touch.tap(*point);
  home.advance(0.5);
  home.advance(0);
  EXPECT_EQ(page->URL(), "http://img.test/next.html");
  EXPECT_EQ(pageText(), "下一页的内容");
  // The header follows the new page's height.
  EXPECT_DOUBLE_EQ(page->frame().height(), page->scrollView()->contentSize().height);
  // After the page grows, the table header still ends at its banner's bottom edge.
  EXPECT_DOUBLE_EQ(table().tableHeaderView()->frame().height(),
                   part<kit::AdBannerView>(DetailHeader::kBanner)->frame().maxY());
}

// Each finished article page writes the page cache settings: no cache model, no disk or offline
// caches.
TEST_F(DetailArticleTest, AFinishedPageWritesTheCacheSettings) {
  openArticle("<p>正文</p>");
  // Waiting for the text means the page has finished, which is when the settings are written.
  ASSERT_EQ(pageText(), "正文");
  auto& defaults = kit::UserDefaults::standard();
  // has_value is checked first so that a missing key cannot pass as the default 0 or false.
  ASSERT_TRUE(defaults.objectForKey("WebKitCacheModelPreferenceKey").has_value());
  EXPECT_EQ(defaults.integerForKey("WebKitCacheModelPreferenceKey"), 0);
  ASSERT_TRUE(defaults.objectForKey("WebKitDiskImageCacheEnabled").has_value());
  EXPECT_FALSE(defaults.boolForKey("WebKitDiskImageCacheEnabled"));
  ASSERT_TRUE(defaults.objectForKey("WebKitOfflineWebApplicationCacheEnabled").has_value());
  EXPECT_FALSE(defaults.boolForKey("WebKitOfflineWebApplicationCacheEnabled"));
}

// A video's page loads into the header from its address, scaled to the header's width.
TEST_F(DetailArticleTest, AVideoPageLoadsIntoTheHeaderScaledToFit) {
  kit::testing::FakeTransport::Answer page;
  page.contentType = "text/html";
  page.body = "<div style=\"width:800px\">视频页</div>";
  // The answer is registered before the screen opens, so the page load that opening starts is
  // answered.
  net.respond("GET", "/v.html", page);
  kit::Json item = record("3");
  item["Vide_Url"] = "http://img.test/v.html";
  openLoaded("3", item, comments(1, 1));
  // The zero advance lets the queued page load complete.
  home.advance(0);
  ASSERT_TRUE(headerPage());
  EXPECT_EQ(headerPage()->URL(), "http://img.test/v.html");
  EXPECT_EQ(pageText(), "视频页");
  // The content is 800 pixels wide, wider than the header, so fitting it to the header's width
  // needs a scale below 1.
  EXPECT_LT(headerPage()->pageScale(), 1);
}

}  // namespace
}  // namespace mirthly::detailtest
