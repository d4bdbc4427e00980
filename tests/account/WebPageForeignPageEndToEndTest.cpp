// Pages of another host that the member reaches from a page of the content server: by a link, by
// the web host sending the member on, and by the server page's "open" command. However the member
// got there, such a page runs no command, although the screen's first address was the server's.
// The server page is an article of the demo server whose body links out; the outside site and the
// web host that sends members on are small servers of this test, on ports of their own.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/account/WebPageTestSupport.h"

namespace mirthly {
namespace {

// Buttons asking for commands that each leave a mark: the pasteboard and a tip, a detail screen,
// the posting screen, a further page and the way back to the root screen.
std::string commandButtons(const std::string& furtherPage) {
  return "<button onclick=\"go('ioscallback://copy?str=taken&amp;tips=已复制')\">复制</button>"
         "<button onclick=\"go('ioscallback://enterDetail?id=2001&amp;type=2')\">详情</button>"
         "<button onclick=\"go('ioscallback://Publish')\">发布</button>"
         "<button onclick=\"go('ioscallback://open?url=" +
         furtherPage +
         "')\">再开</button>"
         "<button onclick=\"go('ioscallback://closeCurrentWindow')\">关闭</button>";
}

// A small HTTP server of the test's on a loopback port.
class LoopbackSite {
 public:
  LoopbackSite() {
    port_ = http_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { http_.listen_after_bind(); });
    // stop() only reaches a server whose accept loop runs: wait for it, so that a test ending at
    // once cannot stop it too early and wait for its thread forever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!http_.is_running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ~LoopbackSite() {
    http_.stop();
    thread_.join();
  }
  httplib::Server& http() { return http_; }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  bool listening() const { return port_ > 0; }

 private:
  httplib::Server http_;
  std::thread thread_;
  int port_ = 0;
};

class WebPageForeignPageEndToEndTest : public testing::WebPageEndToEndTest {
 protected:
  static constexpr long long kArticleId = 4777;

  WebPageForeignPageEndToEndTest() {
    EXPECT_TRUE(outside.listening() && webHost.listening());
    // The outside page asks for a command as it arrives, and for each of its buttons.
    const std::string further = server.baseUrl() + "/about";
    outside.http().Get("/fire", [further](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html><head><title>外站</title></head><body><p>外站页面</p>" +
                          commandButtons(further) +
                          "<script>function go(u) { location.href = u; }\n"
                          "go('ioscallback://copy?str=taken&tips=已复制');</script></body></html>",
                      "text/html; charset=utf-8");
    });
    // The web host apart from the API host, with a campaign address that sends members outside.
    webHost.http().Get("/hop", [this](const httplib::Request&, httplib::Response& res) {
      ++hops;
      res.set_redirect(outsidePage());
    });
    kit::Configuration::shared().set("web_host", webHost.url(""));
  }

  std::string outsidePage() const { return outside.url("/fire"); }
  std::string article() const {
    return server.baseUrl() + "/a/detail/" + std::to_string(kArticleId) + ".html";
  }
  // The server's article whose body leads outside in the three ways, and carries the buttons too.
  void publishArticle() {
    const std::string body = "<p><a href=\"" + outsidePage() + "\">外站链接</a></p><p><a href=\"" +
                             webHost.url("/hop") +
                             "\">活动链接</a></p><button onclick=\"openPage('" + outsidePage() +
                             "')\">打开外站</button>" + commandButtons(server.baseUrl() + "/about");
    const kit::Json command = {
        {"channel", "article"},
        {"items", {{{"id", kArticleId}, {"title", "外面的世界"}, {"body", body}}}}};
    ASSERT_TRUE(server.post("/__publish", command));
  }
  void backToRoot() {
    navigation->popToRootViewControllerAnimated(false);
    settle();
    kit::Pasteboard::general().setString("mine");
    kit::Toast::clearHistory();
    detailAsks.clear();
    postAsks = 0;
  }

  LoopbackSite outside;
  LoopbackSite webHost;
  std::atomic<int> hops{0};
};

TEST_F(WebPageForeignPageEndToEndTest, AnOutsidePageReachedFromAServerPageRunsNoCommand) {
  publishArticle();
  backToRoot();

  // On the server's page the same buttons run.
  open(article(), "外站链接");
  tapPage("复制");
  EXPECT_EQ(kit::Pasteboard::general().string(), "taken");
  EXPECT_EQ(lastToast(), " ^_^ 已复制 ");
  tapPage("详情");
  EXPECT_EQ(detailAsks, std::vector<std::string>{"2001/2/0"});
  tapPage("发布");
  EXPECT_EQ(postAsks, 1);
  backToRoot();

  struct Case {
    const char* way;
    const char* tapped;
    bool pushesAPage;  // the outside page comes on a screen of its own
    int hops;          // through the web host
  };
  const Case cases[] = {
      {"a link", "外站链接", false, 0},
      {"the web host sending the member on", "活动链接", false, 1},
      {"the open command", "打开外站", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    hops = 0;
    auto first = open(article(), "外站链接");
    const size_t depth = navigation->viewControllers().size();
    tapPage(c.tapped);
    ASSERT_TRUE(runUntil([&] {
      auto page = topPage();
      return page && shows(*page, "外站页面") && settled(*page);
    }));
    auto page = topPage();
    EXPECT_EQ(page != first, c.pushesAPage);
    EXPECT_EQ(page->InfoUrl(), c.pushesAPage ? outsidePage() : article());
    EXPECT_EQ(page->webView()->URL(), outsidePage());
    EXPECT_EQ(hops.load(), c.hops);
    // The command asked for on arrival has come and gone; then a finger on each button.
    settle(1);
    for (const char* button : {"复制", "详情", "发布", "再开", "关闭"}) tapPage(button);
    settle(1);

    EXPECT_EQ(kit::Pasteboard::general().string(), "mine");
    EXPECT_TRUE(kit::Toast::history().empty());
    EXPECT_TRUE(detailAsks.empty());
    EXPECT_EQ(postAsks, 0);
    EXPECT_EQ(navigation->topViewController(), page);
    EXPECT_EQ(navigation->viewControllers().size(), depth + (c.pushesAPage ? 1 : 0));
    EXPECT_EQ(page->webView()->URL(), outsidePage());
    backToRoot();
  }
}

}  // namespace
}  // namespace mirthly
