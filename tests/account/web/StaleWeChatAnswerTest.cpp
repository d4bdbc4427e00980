// The WeChat identity a page asked for reaches that page only: when another page has come into
// the web view before WeChat answers, the answer is dropped.

#include <gtest/gtest.h>

#include <string>

#include "tests/account/WebPageTestSupport.h"

namespace mirthly {
namespace {

class StaleWeChatAnswerTest : public testing::WebPageEndToEndTest {};

TEST_F(StaleWeChatAnswerTest, AnAnswerThatFindsAnotherPageIsNotGivenToIt) {
  signIn();
  kit::Configuration::shared().set("wechat_demo_uid", "oStaleOpenId");
  auto page = open(invite(), "绑定微信");
  // Pages of the server's own, each with a SetOpenID that shows what it got.
  const std::string asking =
      "<title>Asking</title><script>function SetOpenID(o) { document.title = 'got ' + o; }</script>"
      "<p><button onclick=\"location = 'ioscallback://LinkToweixin'\">Bind here</button></p>";
  const std::string other =
      "<title>Other</title><script>function SetOpenID(o) { document.title = 'got ' + o; }</script>"
      "<p>Another page</p>";
  page->webView()->loadHTMLString(asking, server.baseUrl() + "/asking");
  ASSERT_TRUE(runUntil([&] { return settled(*page) && shows(*page, "Bind here"); }));
  auto point = page->webView()->windowPointOfText("Bind here");
  ASSERT_TRUE(point);
  // A tap whose finger lifts now: the page's navigation asks WeChat on the next turn of the main
  // loop, and a page that the app starts loading at once has come in by the time WeChat answers.
  window->sendTouch(kit::TouchPhase::Began, *point, 1);
  settle(kit::TouchDriver::kTapDuration);
  window->sendTouch(kit::TouchPhase::Ended, *point, 1);
  page->webView()->loadHTMLString(other, server.baseUrl() + "/other");
  ASSERT_TRUE(runUntil([&] { return settled(*page) && shows(*page, "Another page"); }));
  settle(1);
  EXPECT_EQ(page->webView()->pageTitle(), "Other");
  EXPECT_FALSE(kit::ShareService::shared().isWeChatAuthorized());

  // The page that asks and is still there gets its answer.
  page->webView()->loadHTMLString(asking, server.baseUrl() + "/asking");
  ASSERT_TRUE(runUntil([&] { return settled(*page) && shows(*page, "Bind here"); }));
  tapPage("Bind here");
  EXPECT_TRUE(runUntil([&] { return page->webView()->pageTitle() == "got oStaleOpenId"; }));
  EXPECT_TRUE(server.requestsTo("/my/BindWeixin").empty());
}

}  // namespace
}  // namespace mirthly
