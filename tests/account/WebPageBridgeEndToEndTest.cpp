// The web page against the demo server started in this process, over real HTTP, driven by taps
// on the page's own buttons: every bridge command the invitation page offers, a page of another
// host asking for the same commands, the offline page and its retry, and the refused login page.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/foundation/NotificationCenter.h"
#include "tests/account/WebPageTestSupport.h"

namespace mirthly {
namespace {

using testing::buttonTitled;
using testing::closedPort;
using testing::outboxLines;

class WebPageBridgeEndToEndTest : public testing::WebPageEndToEndTest {};

TEST_F(WebPageBridgeEndToEndTest, TheInvitationPagesButtonsRunTheirCommands) {
  auto page = open(invite(), "分享邀请");
  EXPECT_EQ(page->title(), "邀请好友");

  // Copy: the invitation link to the pasteboard, the page's own tip.
  tapPage("复制邀请链接");
  EXPECT_EQ(kit::Pasteboard::general().string(), server.baseUrl() + "/Invite?memberid=0");
  EXPECT_EQ(lastToast(), " ^_^ 复制成功 ");

  // Enter detail: the item of the command, row 0; the pasteboard keeps what the member copied.
  kit::Pasteboard::general().setString("mine");
  tapPage("看看今天最火的段子");
  EXPECT_EQ(detailAsks, std::vector<std::string>{"2001/2/0"});
  EXPECT_EQ(kit::Pasteboard::general().string(), "mine");

  // Publish: the posting screen, with no sign-in test.
  tapPage("发布段子");
  EXPECT_EQ(postAsks, 1);

  // Save picture: downloaded in the background, then in the album.
  tapPage("保存邀请卡");
  ASSERT_TRUE(
      runUntil([] { return kit::Toast::lastMessage() == SecondViewController::kSavedToast; }));
  size_t saved = 0;
  for (const auto& entry : std::filesystem::directory_iterator(home.path() / "album")) {
    saved += entry.is_regular_file() ? 1 : 0;
  }
  EXPECT_EQ(saved, 1u);

  // Invite share: the sheet, then WeChat friends writes one outbox line with the invitation.
  const size_t before = outboxLines();
  tapPage("分享邀请");
  auto friends = buttonTitled(window, "微信好友");
  ASSERT_TRUE(friends);
  touch->tap(*friends);
  ASSERT_TRUE(runUntil([&] { return outboxLines() == before + 1; }));
  settle();
  EXPECT_EQ(lastToast(), " ^_^ 分享成功 ");
  {
    std::ifstream in(kit::ShareService::outboxPath());
    std::string line, last;
    while (std::getline(in, line)) last = line;
    EXPECT_NE(last.find("Mirthly送你一个新人红包"), std::string::npos) << last;
    EXPECT_NE(last.find("/Invite?memberid=0"), std::string::npos) << last;
  }
  // The sheet's copy entry copies the invitation's own link.
  kit::Pasteboard::general().setString("mine");
  tapPage("分享邀请");
  auto copyLink = buttonTitled(window, "复制链接");
  ASSERT_TRUE(copyLink);
  touch->tap(*copyLink);
  ASSERT_TRUE(
      runUntil([] { return kit::Toast::lastMessage() == SecondViewController::kCopiedToast; }));
  EXPECT_EQ(kit::Pasteboard::general().string(), server.baseUrl() + "/Invite?memberid=0");
  settle();

  // Open: a further web page pushed for the carried address.
  tapPage("活动说明");
  ASSERT_TRUE(runUntil([&] { return top() != page && top() && shows(*top(), "关于我们"); }));
  ASSERT_TRUE(runUntil([&] { return settled(*top()); }));
  EXPECT_EQ(top()->InfoUrl(), server.baseUrl() + "/about");
  EXPECT_TRUE(top()->hidesBottomBarWhenPushed());
  settle();

  // Close (from the "about" page): "returnHome" and back to the root screen.
  int returnHome = 0;
  auto token = kit::NotificationCenter::defaultCenter().addObserver(
      SecondViewController::kReturnHomeNotification,
      [&](const kit::Notification&) { ++returnHome; });
  tapPage("返回首页");
  settle();
  EXPECT_EQ(returnHome, 1);
  EXPECT_EQ(navigation->topViewController(), root);
}

TEST_F(WebPageBridgeEndToEndTest, WeChatBindingHandsTheIdentityToThePageAndOnToTheServer) {
  signIn();
  // An identity no demo member has bound yet.
  kit::Configuration::shared().set("wechat_demo_uid", "oBindOpenId");
  kit::Configuration::shared().set("wechat_demo_unionid", "oBindUnionId");
  open(invite(), "绑定微信");
  tapPage("绑定微信");
  ASSERT_TRUE(runUntil([&] { return shows(*top(), "绑定成功"); }));
  const auto binds = server.requestsTo("/my/BindWeixin");
  ASSERT_EQ(binds.size(), 1u);
  EXPECT_EQ(binds[0]["form"].value("openid", ""), "oBindOpenId");
  EXPECT_EQ(binds[0]["form"].value("unionid", ""), "oBindUnionId");
  EXPECT_FALSE(kit::ShareService::shared().isWeChatAuthorized());

  // A quote in the identity stays inside the script's string.
  kit::Configuration::shared().set("wechat_demo_uid", "o\"); go('http://evil/'); (\"");
  tapPage("绑定微信");
  ASSERT_TRUE(runUntil([&] { return server.requestsTo("/my/BindWeixin").size() == 2; }));
  EXPECT_EQ(server.requestsTo("/my/BindWeixin")[1]["form"].value("openid", ""),
            "o\"); go('http://evil/'); (\"");

  // WeChat missing: the failure tip, nothing asked.
  kit::Configuration::shared().set("wechat_installed", "false");
  tapPage("绑定微信");
  EXPECT_EQ(lastToast(), SecondViewController::kBindingFailedToast);
}

// A page of the server's own with commands the demo pages do not send: what each carries, and
// what a command too short to cut, or a local address, does.
TEST_F(WebPageBridgeEndToEndTest, CommandsRunOnlyWithWhatTheyCanUse) {
  auto page = open(server.baseUrl() + "/about", "返回首页");
  const std::string base = server.baseUrl();
  const std::string html =
      "<html><body>"
      "<button onclick=\"go('ioscallback://SendInvite?share_title=A&share_content=a&share_pic=" +
      base + "/images/jokeslogo.png&share_link=" + base +
      "/i1')\">first</button>"
      "<button onclick=\"go('ioscallback://SendInvite?share_title=B&share_link=" +
      base +
      "/i2')\">second</button>"
      "<button "
      "onclick=\"go('ioscallback://SendInvite?share_pic=file:///etc/hostname')\">local</button>"
      "<button "
      "onclick=\"go('ioscallback://saveImage?imageurl=file:///etc/hostname')\">savelocal</button>"
      "<button onclick=\"go('ioscallback://copy?str=abc')\">shortcopy</button>"
      "<button onclick=\"go('ioscallback://enterDetail?id')\">shortdetail</button>"
      "<button onclick=\"go('ioscallback://open?url')\">shortopen</button>"
      "<script>function go(u) { location.href = u; }</script></body></html>";
  page->webView()->loadHTMLString(html, base + "/commands");
  ASSERT_TRUE(runUntil([&] { return shows(*page, "first"); }));
  settle();

  const auto shareToFriends = [&](const std::string& button) -> kit::Json {
    const size_t before = outboxLines();
    tapPage(button);
    auto friends = buttonTitled(window, "微信好友");
    if (!friends) return {};
    touch->tap(*friends);
    if (!runUntil([&] { return outboxLines() == before + 1; })) return {};
    settle();
    std::ifstream in(kit::ShareService::outboxPath());
    std::string line, last;
    while (std::getline(in, line)) last = line;
    return kit::Json::parse(last, nullptr, false);
  };
  const kit::Json first = shareToFriends("first");
  ASSERT_TRUE(first.is_object());
  EXPECT_GT(first.value("imageBytes", 0), 0);
  // A second invitation without a picture keeps the first one's, and takes its own title and link.
  const kit::Json second = shareToFriends("second");
  ASSERT_TRUE(second.is_object());
  EXPECT_GT(second.value("imageBytes", 0), 0);
  EXPECT_NE(second.dump().find("\"B\""), std::string::npos) << second.dump();
  EXPECT_NE(second.dump().find("/i2"), std::string::npos) << second.dump();
  // A local file is never read into a share or the album.
  const kit::Json local = shareToFriends("local");
  ASSERT_TRUE(local.is_object());
  EXPECT_FALSE(local.contains("imageBytes")) << local.dump();
  tapPage("savelocal");
  EXPECT_EQ(lastToast(), SecondViewController::kSaveFailedToast);
  EXPECT_FALSE(std::filesystem::exists(home.path() / "album") &&
               !std::filesystem::is_empty(home.path() / "album"));

  // Too short to cut: nothing happens, and the page stays.
  kit::Pasteboard::general().setString("mine");
  kit::Toast::clearHistory();
  for (const char* button : {"shortcopy", "shortdetail", "shortopen"}) tapPage(button);
  settle(1);
  EXPECT_EQ(kit::Pasteboard::general().string(), "mine");
  EXPECT_TRUE(kit::Toast::history().empty());
  EXPECT_TRUE(detailAsks.empty());
  EXPECT_EQ(navigation->topViewController(), page);
  EXPECT_TRUE(shows(*page, "first"));
}

TEST_F(WebPageBridgeEndToEndTest, APageOfAnotherHostRunsNoCommand) {
  testing::DemoServerFixture other;
  ASSERT_TRUE(other.start(testing::DemoServerFixture::Hosts::Unchanged));
  kit::Pasteboard::general().setString("mine");
  auto page = open(other.baseUrl() + "/my/Invite", "复制邀请链接");
  for (const char* button : {"复制邀请链接", "看看今天最火的段子", "发布段子", "绑定微信",
                             "保存邀请卡", "分享邀请", "活动说明", "返回首页"}) {
    tapPage(button);
  }
  settle(2);
  EXPECT_EQ(kit::Pasteboard::general().string(), "mine");
  EXPECT_TRUE(detailAsks.empty());
  EXPECT_EQ(postAsks, 0);
  EXPECT_TRUE(kit::Toast::history().empty());
  EXPECT_FALSE(buttonTitled(window, "微信好友"));
  EXPECT_EQ(navigation->topViewController(), page);
  EXPECT_TRUE(other.requestsTo("/my/BindWeixin").empty());
  EXPECT_EQ(page->webView()->URL(), other.baseUrl() + "/my/Invite");
  other.stop();
}

TEST_F(WebPageBridgeEndToEndTest, TheOfflinePageRetriesOnceTheServerIsBack) {
  const int port = closedPort();
  const std::string host = "http://127.0.0.1:" + std::to_string(port);
  useHost(host);
  auto page = open(host + "/about", "点击重试");
  EXPECT_EQ(page->refreshUrl(), host + "/about");
  EXPECT_EQ(page->title(), "网络连接失败");

  // Still down: the retry fails into the offline page again.
  tapPage("点击重试");
  ASSERT_TRUE(runUntil([&] { return shows(*page, "点击重试") && !page->webView()->isLoading(); }));

  testing::DemoServerFixture back;
  ASSERT_TRUE(back.start(testing::DemoServerFixture::Hosts::Unchanged, port));
  tapPage("点击重试");
  ASSERT_TRUE(runUntil([&] { return shows(*page, "返回首页"); }));
  ASSERT_TRUE(runUntil([&] { return settled(*page); }));
  EXPECT_EQ(page->webView()->URL(), host + "/about");
  settle();
  EXPECT_EQ(page->title(), "关于我们");
  back.stop();
}

TEST_F(WebPageBridgeEndToEndTest, TheRetryLoadsTheAddressThatFailedNotTheFirstPage) {
  auto page = open(server.baseUrl() + "/about", "返回首页");
  const int port = closedPort();
  const std::string down = "http://127.0.0.1:" + std::to_string(port) + "/my/Invite";
  page->webView()->loadHTMLString("<a href=\"" + down + "\">elsewhere</a>",
                                  server.baseUrl() + "/x");
  ASSERT_TRUE(runUntil([&] { return shows(*page, "elsewhere"); }));
  tapPage("elsewhere");
  ASSERT_TRUE(runUntil([&] { return shows(*page, "点击重试"); }));
  EXPECT_EQ(page->refreshUrl(), down);
  EXPECT_EQ(page->InfoUrl(), server.baseUrl() + "/about");

  testing::DemoServerFixture back;
  ASSERT_TRUE(back.start(testing::DemoServerFixture::Hosts::Unchanged, port));
  tapPage("点击重试");
  ASSERT_TRUE(runUntil([&] { return shows(*page, "分享邀请"); }));
  EXPECT_EQ(page->webView()->URL(), down);
  back.stop();
}

TEST_F(WebPageBridgeEndToEndTest, TheWebHostsLoginPageIsNeverShown) {
  auto page =
      SecondViewController::create(server.baseUrl() + "/login?reurl=" + server.baseUrl() + "/My");
  navigation->pushViewController(page, false);
  settle(3);
  EXPECT_TRUE(page->webView()->URL().empty());
  EXPECT_TRUE(server.requestsTo("/login").empty());
}

}  // namespace
}  // namespace mirthly
