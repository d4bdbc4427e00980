/*
 * Exercises the shared share service, whose results come back through callbacks that run only when
 * the manual clock advances. Each share appends one JSON line to an outbox file whether it
 * succeeds or not, and the tests read that file back to check field names and values.
 * Configuration keys decide the outcome: share_result picks success, fail or cancel, and the
 * per-app installed flags can force a failure. Further tests cover text that is not UTF-8, an
 * outbox cut by a crash, an unwritable outbox, the demo user query and which callback URL schemes
 * are recognised after registering.
 */
#include "kit/services/ShareService.h"

#include <optional>

#include "ServicesFixture.h"

namespace kit {
namespace {

class ShareServiceTest : public ServicesFixture {
 protected:
  ShareService& service = ShareService::shared();
};

TEST_F(ShareServiceTest, AShareIsOneOutboxLineAndItsResultArrivesLaterOnTheMainLoop) {
  ShareContent content;
  content.text = "一条好玩的段子";
  content.title = "分享一条好玩的段子";
  content.url = "http://share.test/p/detail/7.html?memberid=3&isnew=1";
  // The image's bytes are not copied to the outbox; only its size, 1234, is recorded as
  // imageBytes.
  content.image = ShareImage{std::string(1234, 'x')};
  content.mediaKind = ShareMediaKind::Video;

  std::optional<ShareResult> result;
  // The third argument is written to the outbox as statusBarTips.
  service.share(content, SharePlatform::QQFriend, true, [&](const ShareResult& r) { result = r; });
  EXPECT_FALSE(result) << "the result must not arrive inside the call";
  home.advance(0);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->state, ShareState::Success);
  EXPECT_EQ(result->platform, SharePlatform::QQFriend);

  const auto lines = readJsonLines(ShareService::outboxPath());
  ASSERT_EQ(lines.size(), 1u);
  const Json& line = lines[0];
  // Enum values are written as snake_case names: QQFriend becomes qq_friend and Video becomes
  // video.
  EXPECT_EQ(line.at("platform"), "qq_friend");
  EXPECT_EQ(line.at("text"), "一条好玩的段子");
  EXPECT_EQ(line.at("title"), "分享一条好玩的段子");
  EXPECT_EQ(line.at("url"), "http://share.test/p/detail/7.html?memberid=3&isnew=1");
  EXPECT_EQ(line.at("mediaKind"), "video");
  EXPECT_EQ(line.at("imageBytes"), 1234);
  EXPECT_EQ(line.at("statusBarTips"), true);
  EXPECT_EQ(line.at("result"), "success");
  // Absent texts are absent, not empty.
  EXPECT_FALSE(line.contains("description"));
  EXPECT_FALSE(line.contains("defaultText"));
  // The outbox sits directly inside a folder named Library under the test home.
  EXPECT_EQ(ShareService::outboxPath().parent_path().filename(), "Library");
}

TEST_F(ShareServiceTest, TheConfiguredResultAndTheInstalledAppsDecideTheOutcome) {
  struct Case {
    const char* shareResult;
    bool wechatInstalled;
    bool qqInstalled;
    SharePlatform platform;
    ShareState expected;
  };
  // Rows 1 to 3 show share_result acting alone. Rows 4 and 6 show that a platform whose app is not
  // installed fails even when success is configured. Rows 5 and 7 show platforms that do not need
  // the missing app.
  const Case cases[] = {
      {"success", true, true, SharePlatform::SinaWeibo, ShareState::Success},
      {"fail", true, true, SharePlatform::WeChatFriend, ShareState::Fail},
      {"cancel", true, true, SharePlatform::QZone, ShareState::Cancel},
      {"success", false, true, SharePlatform::WeChatMoments, ShareState::Fail},
      {"success", false, true, SharePlatform::QQFriend, ShareState::Success},
      {"success", true, false, SharePlatform::QZone, ShareState::Fail},
      {"success", false, false, SharePlatform::SinaWeibo, ShareState::Success},
  };
  for (const Case& c : cases) {
    auto& config = Configuration::shared();
    // Configuration is not reset between rows, but each row sets all three keys, so no value
    // carries over from the row before.
    config.set("share_result", c.shareResult);
    config.set("wechat_installed", c.wechatInstalled ? "true" : "false");
    config.set("qq_installed", c.qqInstalled ? "true" : "false");
    std::optional<ShareResult> result;
    service.share(ShareContent{}, c.platform, false, [&](const ShareResult& r) { result = r; });
    home.advance(0);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->state, c.expected)
        << c.shareResult << " to " << ShareService::platformName(c.platform);
    // In every row a failure carries a non-empty error, and the other states carry none.
    EXPECT_EQ(result->state == ShareState::Fail, !result->error.empty());
  }
  const auto lines = readJsonLines(ShareService::outboxPath());
  ASSERT_EQ(lines.size(), std::size(cases));
  // Failed shares are logged too: row 4, refused for a missing app, is the fourth line, with
  // result fail.
  EXPECT_EQ(lines[3].at("result"), "fail");
}

TEST_F(ShareServiceTest, TextThatIsNotUtf8IsWrittenReplacedInsteadOfThrowing) {
  ShareContent content;
  // The two bytes after "bad " are not valid UTF-8; the service replaces them when writing instead
  // of letting the JSON library throw.
  content.text = std::string("bad \xff\xfe text");
  std::optional<ShareResult> result;
  service.share(content, SharePlatform::SinaWeibo, true, [&](const ShareResult& r) { result = r; });
  home.advance(0);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->state, ShareState::Success);
  const auto lines = readJsonLines(ShareService::outboxPath());
  ASSERT_EQ(lines.size(), 1u);
  // Only the valid prefix is checked, since the replacement text is not fixed here.
  EXPECT_EQ(lines[0].at("text").get<std::string>().substr(0, 4), "bad ");
}

TEST_F(ShareServiceTest, AShareAfterALineCutByACrashStartsALineOfItsOwn) {
  // An earlier run died in the middle of a long line (a share text over 1,024 bytes).
  std::filesystem::create_directories(ShareService::outboxPath().parent_path());
  // A complete first line is followed by a second line cut inside its text, with no newline.
  std::ofstream(ShareService::outboxPath(), std::ios::binary)
      << R"({"platform":"qzone","result":"success"})" << '\n'
      << R"({"platform":"sina_weibo","text":")" << std::string(2000, 'x');
  ShareContent content;
  content.text = std::string(3000, 'z');
  std::optional<ShareResult> result;
  service.share(content, SharePlatform::QQFriend, true, [&](const ShareResult& r) { result = r; });
  home.advance(0);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->state, ShareState::Success);
  const auto lines = readJsonLines(ShareService::outboxPath());
  // Two lines remain: the intact first line and the new share. The cut fragment is not parsed as a
  // line, and the 3000-byte text survives whole.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].at("platform"), "qzone");
  EXPECT_EQ(lines[1].at("platform"), "qq_friend");
  EXPECT_EQ(lines[1].at("text"), content.text);
}

TEST_F(ShareServiceTest, AnUnwritableOutboxIsReportedAsAFailureNotASuccess) {
  // A folder where the outbox file should be makes the append fail.
  std::filesystem::create_directories(ShareService::outboxPath());
  std::optional<ShareResult> result;
  service.share(ShareContent{}, SharePlatform::QQFriend, true,
                [&](const ShareResult& r) { result = r; });
  home.advance(0);
  ASSERT_TRUE(result);
  // The callback reports Fail, so a share that was never written is not taken for a sent one.
  EXPECT_EQ(result->state, ShareState::Fail);
}

TEST_F(ShareServiceTest, WeChatUserQueryGivesTheDemoIdentityOrAFailure) {
  auto& config = Configuration::shared();
  // These keys supply the identity the query returns; the unionid is found only in rawData.
  config.set("wechat_demo_uid", "openid-42");
  config.set("wechat_demo_unionid", "union-42");
  config.set("wechat_demo_nickname", "小明");

  bool success = false;
  std::optional<SocialUser> user;
  bool called = false;
  auto completion = [&](bool ok, const std::optional<SocialUser>& u, const std::string&) {
    called = true;
    success = ok;
    user = u;
  };
  service.queryWeChatUser(completion);
  // The completion is deferred to the main loop, like share results.
  EXPECT_FALSE(called);
  home.advance(0);
  ASSERT_TRUE(called);
  ASSERT_TRUE(success);
  ASSERT_TRUE(user);
  EXPECT_EQ(user->uid, "openid-42");
  EXPECT_EQ(user->nickname, "小明");
  EXPECT_EQ(describe(lookup(user->rawData, "unionid")), "union-42");
  // A successful query marks the service authorized until cancelWeChatAuthorization clears it.
  EXPECT_TRUE(service.isWeChatAuthorized());
  service.cancelWeChatAuthorization();
  EXPECT_FALSE(service.isWeChatAuthorized());

  for (const auto& [key, value] :
       {std::pair{"wechat_user_result", "fail"}, std::pair{"wechat_installed", "false"}}) {
    // Resetting first drops the demo keys and the previous pass's key, so each failure comes from
    // its own key alone.
    Configuration::shared().reset();
    config.set(key, value);
    called = false;
    service.queryWeChatUser(completion);
    home.advance(0);
    ASSERT_TRUE(called) << key;
    EXPECT_FALSE(success) << key;
    EXPECT_FALSE(user) << key;
  }
  // Failed queries do not restore authorization.
  EXPECT_FALSE(service.isWeChatAuthorized());
}

TEST_F(ShareServiceTest, OnlyTheRegisteredPlatformsCallbackAddressesAreHandled) {
  // Before registration nothing is recognised.
  EXPECT_FALSE(service.handleOpenURL("wx0000000000000000://oauth?code=1"));
  auto& config = Configuration::shared();
  // Apart from the explicit wxABC123 id, the ids and keys come from the configuration's defaults.
  service.registerApp(config.shareAppKey());
  service.connectQZone(config.qqAppId(), config.qqAppKey());
  service.connectQQ(config.qqAppId());
  service.connectWeChat("wxABC123", "secret");
  service.connectSinaWeibo(config.weiboAppKey(), config.weiboAppSecret(),
                           config.weiboRedirectUrl());
  EXPECT_TRUE(service.isRegistered());
  struct Case {
    const char* url;
    bool handled;
  };
  // A scheme is handled only when it equals wx plus the app id, ignoring case, or one of the
  // tencent and wb schemes formed from the configured ids. A longer scheme, the bare prefix, the
  // id in the host part, an unknown scheme and a string without a scheme are all refused.
  const Case cases[] = {
      {"wxabc123://oauth?code=1&state=x", true},
      {"WXABC123://pay", true},
      {"tencent100000000://qzapp/mqzone/0", true},
      {"wb1000000000://response?id=1", true},
      {"wxabc1234://oauth", false},
      {"wx://oauth", false},
      {"http://wxabc123/", false},
      {"mirthly://open", false},
      {"no scheme at all", false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(service.handleOpenURL(c.url, "com.example.app"), c.handled) << c.url;
}

}  // namespace
}  // namespace kit
