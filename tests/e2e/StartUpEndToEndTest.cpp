// The app against the demo content server started in this process, over real HTTP: the whole
// program run headless through the default tour, the start-up flags, and the update check.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/AppDelegate.h"
#include "app/ViewController.h"
#include "common/ApiReply.h"
#include "common/AppConfiguration.h"
#include "common/CookiesUtils.h"
#include "common/MirthlyManager.h"
#include "common/MirthlyRequest.h"
#include "kit/foundation/Bundle.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Strings.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/foundation/Values.h"
#include "kit/media/ImageData.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/net/CookieStorage.h"
#include "kit/services/Configuration.h"
#include "kit/testing/TestHome.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/Window.h"
#include "shell/DemoHosts.h"
#include "shell/MirthlyShell.h"
#include "tests/support/DemoServerFixture.h"

namespace mirthly {
namespace {

class StartUpEndToEndTest : public ::testing::Test {
 protected:
  StartUpEndToEndTest() {
    updateUIObserver = kit::NotificationCenter::defaultCenter().addObserver(
        "updateUI", [this](const kit::Notification&) { ++updateUICount; });
  }

  kit::testing::TestHome home;
  int updateUICount = 0;
  kit::ObserverToken updateUIObserver;
};

TEST_F(StartUpEndToEndTest, TheProgramRunsTheDefaultTourAskingForEachPictureOnce) {
  const std::filesystem::path out = home.path() / "tour";
  // Every address the program would move to a demo server of its own goes to the test's, whose
  // request log tells what the tour asked for.
  testing::LoopbackDemoServer server;
  ASSERT_TRUE(server.start());
  AppConfiguration::registerKeys();
  std::vector<std::string> arguments = {
      "--headless", "--seed-album",
      "--tour",     std::string(MIRTHLY_SOURCE_DIR) + "/shell/tours/default.tour",
      "--out",      out.string()};
  const std::string local = shell::DemoHosts::kBuiltInLocalHost;
  for (const kit::Configuration::Key& key : kit::Configuration::keys()) {
    const std::string value = kit::Configuration::shared().value(key.name);
    if (value == local || kit::hasPrefix(value, local + "/")) {
      arguments.push_back(kit::Configuration::flagName(key.name));
      arguments.push_back(server.baseUrl() + value.substr(local.size()));
    }
  }
  // The tour posts from the album and saves into it, as `make demo` runs it.
  const std::filesystem::path album = home.path() / "album";
  kit::PhotoAlbum::shared().setFolder(album);
  struct AlbumBack {
    ~AlbumBack() { kit::PhotoAlbum::shared().setFolder({}); }
  } albumBack;
  std::vector<std::string> lines;
  std::vector<std::string> problems;
  const int code = shell::MirthlyShell::run(
      arguments, [&](const std::string& line) { lines.push_back(line); },
      [&](const std::string& line) { problems.push_back(line); });
  ASSERT_EQ(code, 0) << (problems.empty() ? "" : problems.front());

  // The splash ended once and the root screen built itself.
  EXPECT_EQ(updateUICount, 1);
  // Every host went to the demo server.
  EXPECT_EQ(MirthlyManager::apiHost(), server.baseUrl());
  EXPECT_EQ(AppConfiguration::updateHost(), MirthlyManager::apiHost());
  // Its start-up flags arrived.
  EXPECT_TRUE(kit::UserDefaults::standard().objectForKey("showTips").has_value());
  EXPECT_FALSE(kit::UserDefaults::standard().stringForKey("shareDomain").empty());

  // One line per snapshot, and both files of each.
  size_t snaps = 0;
  for (const std::string& line : lines) snaps += line.rfind("snap ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(snaps, 46u);
  for (const char* name : {"01-splash",
                           "02-splash-enter",
                           "03-root",
                           "03a-new-member-card",
                           "03b-guide",
                           "03b2-guide-share",
                           "03c-red-bag",
                           "04-recommend",
                           "04a-login-card",
                           "04a2-phone-form",
                           "04a3-phone-typed",
                           "04b-signed-in",
                           "04c-card-closed",
                           "04d-my-page",
                           "05-paragraph",
                           "06-retap",
                           "07-tag",
                           "08-share-sheet",
                           "09-shared-row",
                           "10-detail-picture",
                           "10b-detail-liked",
                           "11-detail-comments-end",
                           "12-detail-comment-typed",
                           "12b-detail-comment-listed",
                           "13-detail-comment-menu",
                           "14-detail-reply-typed",
                           "14b-detail-more-menu",
                           "14c-detail-barrage",
                           "15-detail-article",
                           "16-video-page",
                           "16a-video-tapped",
                           "16a2-video-playing",
                           "16b-video-shared",
                           "16c-video-closed",
                           "20-photo-viewer",
                           "21-photo-zoomed",
                           "22-photo-saved",
                           "23-photo-closed",
                           "31-post-written",
                           "32-post-sent",
                           "33-post-listed",
                           "40-settings",
                           "40a-about",
                           "41-clear-cache-alert",
                           "42-cache-cleared",
                           "43-signed-out"}) {
    EXPECT_TRUE(kit::files::exists(out / (std::string(name) + ".png"))) << name;
    EXPECT_TRUE(kit::files::exists(out / (std::string(name) + ".json"))) << name;
  }
  const std::string first = *kit::files::readBytes(out / "01-splash.json");
  const std::string offered = *kit::files::readBytes(out / "02-splash-enter.json");
  const std::string last = *kit::files::readBytes(out / "03-root.json");
  EXPECT_NE(first.find("img_splash_logo"), std::string::npos);
  EXPECT_EQ(first.find("\"backgroundImage\": \"enter\""), std::string::npos);
  EXPECT_NE(offered.find("\"backgroundImage\": \"enter\""), std::string::npos);
  // The last shows the root screen alone: no cover, logo or button over it.
  EXPECT_EQ(last.find("img_splash_logo"), std::string::npos);
  EXPECT_EQ(last.find("\"backgroundImage\": \"enter\""), std::string::npos);
  const kit::Json tree = kit::Json::parse(last);
  ASSERT_TRUE(tree.contains("subviews"));
  EXPECT_EQ(tree["subviews"].size(), 1u);

  // A first launch is offered the new-member red packet; closed, it leaves the first guide page
  // and then the small red-bag button alone.
  const std::string card = *kit::files::readBytes(out / "03a-new-member-card.json");
  EXPECT_NE(card.find("\"马上登录\""), std::string::npos);
  EXPECT_NE(kit::files::readBytes(out / "03b-guide.json")->find("\"image\": \"btn\""),
            std::string::npos);
  // Its button brings the second page, over a row's share button.
  const std::string second = *kit::files::readBytes(out / "03b2-guide-share.json");
  EXPECT_NE(second.find("\"image\": \"img2\""), std::string::npos);
  EXPECT_NE(second.find("\"image\": \"btn2\""), std::string::npos);
  const std::string closed = *kit::files::readBytes(out / "03c-red-bag.json");
  EXPECT_NE(closed.find("\"image\": \"redbag\""), std::string::npos);
  EXPECT_EQ(closed.find("\"马上登录\""), std::string::npos);
  EXPECT_EQ(closed.find("\"image\": \"btn2\""), std::string::npos);

  // The root screen's title and tabs, then the joke tab, its refresh text and a tag page.
  const std::string recommend = *kit::files::readBytes(out / "04-recommend.json");
  for (const char* text :
       {"\"Mirthly\"", "\"推荐\"", "\"视频\"", "\"图片\"", "\"段子\"", "\"文章\""}) {
    EXPECT_NE(recommend.find(text), std::string::npos) << text;
  }
  const std::string retap = *kit::files::readBytes(out / "06-retap.json");
  EXPECT_TRUE(retap.find("已更新至最新内容") != std::string::npos ||
              retap.find("条内容") != std::string::npos);
  EXPECT_NE(kit::files::readBytes(out / "07-tag.json")->find("\"返回\""), std::string::npos);

  // A picture row opened its detail page; a comment typed, a comment's menu, an article.
  EXPECT_NE(kit::files::readBytes(out / "10-detail-picture.json")->find("\"内容详情\""),
            std::string::npos);
  EXPECT_NE(kit::files::readBytes(out / "12-detail-comment-typed.json")->find("这张图太真实了"),
            std::string::npos);
  EXPECT_NE(kit::files::readBytes(out / "13-detail-comment-menu.json")->find("\"举报\""),
            std::string::npos);
  // The comment, once sent, is listed after a pull-down: a comment row shows it (its bubble in
  // the barrage does not count).
  std::function<bool(const kit::Json&, bool)> rowShows = [&](const kit::Json& node, bool inRow) {
    inRow = inRow || node.value("class", "") == "CommentTableViewCell";
    if (inRow && node.value("text", "") == "这张图太真实了") return true;
    if (!node.contains("subviews")) return false;
    for (const auto& sub : node["subviews"]) {
      if (rowShows(sub, inRow)) return true;
    }
    return false;
  };
  EXPECT_TRUE(rowShows(
      kit::Json::parse(*kit::files::readBytes(out / "12b-detail-comment-listed.json")), false));
  const std::string article = *kit::files::readBytes(out / "15-detail-article.json");
  EXPECT_NE(article.find(" Mirthly\""), std::string::npos);
  // The article's body in the header's page.
  EXPECT_NE(article.find("今天吃什么"), std::string::npos);

  // A video row played its page: the video's web page in the band, shared, then closed.
  const kit::Json video = kit::Json::parse(*kit::files::readBytes(out / "16-video-page.json"));
  EXPECT_NE(video.dump().find("\"url\":\"http://127.0.0.1:"), std::string::npos)
      << "the band shows a served page";
  EXPECT_NE(video.dump().find("/video/play/"), std::string::npos);
  // A tap in the band played its clip: a second after the tap the video's box shows other
  // pictures than right after it.
  std::function<const kit::Json*(const kit::Json&)> videoOf =
      [&](const kit::Json& view) -> const kit::Json* {
    if (view.contains("page") && view["page"].contains("videos")) return &view["page"]["videos"];
    if (view.contains("subviews")) {
      for (const auto& sub : view["subviews"]) {
        if (const kit::Json* found = videoOf(sub)) return found;
      }
    }
    return nullptr;
  };
  const kit::Json playing =
      kit::Json::parse(*kit::files::readBytes(out / "16a2-video-playing.json"));
  const kit::Json* videos = videoOf(playing);
  ASSERT_TRUE(videos != nullptr && videos->size() == 1) << "the band shows one video";
  EXPECT_EQ((*videos)[0].value("state", ""), "playing");
  ASSERT_TRUE((*videos)[0].contains("frame"));
  const auto& f = (*videos)[0]["frame"];
  const kit::ImagePtr tapped = kit::imageWithContentsOfFile(out / "16a-video-tapped.png");
  const kit::ImagePtr played = kit::imageWithContentsOfFile(out / "16a2-video-playing.png");
  ASSERT_TRUE(tapped && played);
  // The snapshots are at the screen's scale.
  const double scale = played->pixelWidth() / kit::Screen::main().bounds().width();
  int changed = 0;
  for (double y = f[1].get<double>() + 4; y < f[1].get<double>() + f[3].get<double>() - 4; y += 6) {
    for (double x = f[0].get<double>() + 4; x < f[0].get<double>() + f[2].get<double>() - 4;
         x += 6) {
      const int px = static_cast<int>(x * scale), py = static_cast<int>(y * scale);
      changed += tapped->pixelAt(px, py) != played->pixelAt(px, py);
    }
  }
  EXPECT_GT(changed, 20);
  EXPECT_NE(kit::files::readBytes(out / "16b-video-shared.json")->find("分享成功"),
            std::string::npos);
  EXPECT_EQ(kit::files::readBytes(out / "16c-video-closed.json")->find("/video/play/"),
            std::string::npos);

  // A tall picture opened full screen, saved into the album beside the seeded pictures, closed.
  EXPECT_NE(kit::files::readBytes(out / "20-photo-viewer.json")->find("GlimPhotoBrowser"),
            std::string::npos);
  EXPECT_NE(kit::files::readBytes(out / "22-photo-saved.json")->find("保存成功"),
            std::string::npos);
  EXPECT_EQ(kit::files::readBytes(out / "23-photo-closed.json")->find("GlimPhotoBrowser"),
            std::string::npos);
  EXPECT_EQ(kit::files::subpaths(album).size(), 4u);

  // The like on the detail page counted one more; the posted joke tops the refreshed picture tab.
  EXPECT_NE(kit::files::readBytes(out / "10b-detail-liked.json")->find("\"51\""),
            std::string::npos);
  EXPECT_NE(kit::files::readBytes(out / "32-post-sent.json")->find("发布成功"), std::string::npos);
  EXPECT_NE(kit::files::readBytes(out / "33-post-listed.json")->find("周末去爬山，结果山在爬我"),
            std::string::npos);

  // Signed out, "my" asked for the login card; signed in, it opened the member's page from the
  // server, with the member's name.
  EXPECT_NE(kit::files::readBytes(out / "04a-login-card.json")->find("\"微信一键登录\""),
            std::string::npos);
  const std::string myPage = *kit::files::readBytes(out / "04d-my-page.json");
  EXPECT_NE(myPage.find("\"title\": \"我的\""), std::string::npos);
  EXPECT_NE(myPage.find("\"演示用户小明\""), std::string::npos);
  // Last, the page's "设置" opened the settings; the cache was cleared and the member signed out.
  EXPECT_NE(kit::files::readBytes(out / "40-settings.json")->find("\"退出当前登录\""),
            std::string::npos);
  EXPECT_NE(kit::files::readBytes(out / "40a-about.json")->find("\"title\": \"关于我们\""),
            std::string::npos);
  EXPECT_NE(kit::files::readBytes(out / "42-cache-cleared.json")->find("\"0.00MB\""),
            std::string::npos);
  EXPECT_EQ(kit::files::readBytes(out / "43-signed-out.json")->find("\"设置\""), std::string::npos);
  EXPECT_FALSE(kit::UserDefaults::standard().boolForKey("login?"));

  // Each picture was asked for once, however often the lists under it reloaded.
  std::map<std::string, int> asked;
  for (const kit::Json& entry : server.requestLog()) {
    const std::string path = entry.value("path", "");
    if (kit::hasPrefix(path, "/upload/")) ++asked[path];
  }
  EXPECT_GE(asked.size(), 5u);
  for (const auto& [path, count] : asked) EXPECT_EQ(count, 1) << path;
}

// A demo server of the test's own, with its control endpoint.
class DemoServerTest : public StartUpEndToEndTest {
 protected:
  void SetUp() override { ASSERT_TRUE(server.start()); }
  void TearDown() override { server.stop(); }

  void control(const kit::Json& command) { ASSERT_TRUE(server.control(command)); }

  testing::DemoServerFixture server;
};

TEST_F(DemoServerTest, LaunchStoresTheServersFlagsAndTheSplashEndsIntoTheRootScreen) {
  control({{"action", "set"}, {"isShow", true}, {"shareDomain", "m.mirthly.test"}});
  auto delegate = std::make_shared<AppDelegate>();
  kit::Application::shared().setDelegate(delegate);
  ASSERT_TRUE(kit::Application::shared().launch());

  kit::UserDefaults& defaults = kit::UserDefaults::standard();
  ASSERT_TRUE(kit::RunLoop::main().runUntil(
      [&] { return defaults.objectForKey("showTips") && defaults.objectForKey("shareDomain"); },
      10));
  EXPECT_TRUE(defaults.boolForKey("showTips"));
  EXPECT_EQ(defaults.stringForKey("shareDomain"), "m.mirthly.test");

  size_t flagRequests = 0;
  for (const kit::Json& entry : server.requestLog()) {
    const std::string path = entry.value("path", "");
    if (path != "/Info/IsShowInfo" && path != "/Info/ShareDomain") continue;
    ++flagRequests;
    EXPECT_EQ(entry.value("method", ""), "POST");
    EXPECT_NE(entry.dump().find("client-mtly-ios"), std::string::npos) << entry.dump();
  }
  EXPECT_EQ(flagRequests, 2u);

  home.advance(10);
  EXPECT_EQ(updateUICount, 1);
  EXPECT_FALSE(delegate->customSplashView());
  const auto window = delegate->window();
  ASSERT_EQ(window->subviews().size(), 1u);
  const auto root = window->rootViewController()->childViewControllers();
  ASSERT_FALSE(root.empty());
  EXPECT_TRUE(std::dynamic_pointer_cast<ViewController>(root.front()));
  kit::Application::shared().setDelegate(nullptr);
}

// A member signed in on an earlier run: the launch starts its two flag requests before it restores
// the saved cookies, and they still go out with them, so the server knows the member.
TEST_F(DemoServerTest, ASignInThenARestartSendsTheSavedCookiesWithTheFirstTwoRequests) {
  bool signedIn = false;
  int member = 0;
  MirthlyRequest("/Login/MobileLogin")
      .setForm(
          {{"phone", "13800000001"}, {"pwd", "demo1234"}, {"key", MirthlyManager::dateString()}})
      .sendWrite([&](const ApiReply& reply) {
        signedIn = reply.isSuccess();
        member = kit::intValue(reply.value("ID"));
        CookiesUtils::sharedCookiesUtils().saveCookies();
      });
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return signedIn; }, 10));
  ASSERT_GT(member, 0);
  // The new run starts with an empty cookie store.
  kit::CookieStorage::shared().deleteAllCookies();
  control({{"action", "clearLog"}});
  control({{"action", "set"}, {"isShow", true}, {"shareDomain", "m.mirthly.test"}});

  auto delegate = std::make_shared<AppDelegate>();
  kit::Application::shared().setDelegate(delegate);
  ASSERT_TRUE(kit::Application::shared().launch());
  kit::UserDefaults& defaults = kit::UserDefaults::standard();
  ASSERT_TRUE(kit::RunLoop::main().runUntil(
      [&] { return defaults.objectForKey("showTips") && defaults.objectForKey("shareDomain"); },
      10));
  size_t flagRequests = 0;
  for (const kit::Json& entry : server.requestLog()) {
    const std::string path = entry.value("path", "");
    if (path != "/Info/IsShowInfo" && path != "/Info/ShareDomain") continue;
    ++flagRequests;
    EXPECT_EQ(kit::intValue(&entry["member"]), member) << entry.dump();
  }
  EXPECT_EQ(flagRequests, 2u);
  kit::Application::shared().setDelegate(nullptr);
}

TEST_F(DemoServerTest, UpdateAlertComesOnlyForANumericallyNewerVersion) {
  // The installed version is 1.9.
  const std::filesystem::path bundle = home.path() / "bundle";
  ASSERT_TRUE(kit::files::createDirectories(bundle));
  ASSERT_TRUE(kit::files::writeAtomically(bundle / "Info.json",
                                          R"({"CFBundleShortVersionString": "1.9"})"));
  kit::Bundle::main().setRoot(bundle);
  auto window = kit::Window::create();
  window->makeKeyAndVisible();
  auto delegate = std::make_shared<AppDelegate>();
  kit::Application::shared().setDelegate(delegate);

  struct Case {
    kit::Json manifest;
    bool alert;
  };
  const kit::Json base = {{"title", "新版本"},
                          {"text", "更快更好玩"},
                          {"downurl", "https://example.com/d"},
                          {"autoup", "0"}};
  auto with = [&](kit::Json version) {
    kit::Json m = base;
    m["version"] = std::move(version);
    return m;
  };
  const Case cases[] = {
      {with("1.10"), false},  // read as the number 1.1, below 1.9
      {with("1.91"), true},  {with("1.9"), false}, {with("2.0.1"), true},  // read as 2.0
      {with(2), true},       {base, false},                                // no version at all
  };
  for (const Case& c : cases) {
    control({{"action", "set"}, {"manifest", c.manifest}});
    kit::Application::shared().becomeActive();
    ASSERT_TRUE(
        kit::RunLoop::main().runUntil([&] { return delegate->pendingUpdateChecks() == 0; }, 10));
    const auto alerts = kit::AlertView::visibleAlerts();
    EXPECT_EQ(alerts.size(), c.alert ? 1u : 0u) << c.manifest.dump();
    if (!alerts.empty()) {
      EXPECT_EQ(alerts[0]->title(), "新版本");
      EXPECT_EQ(alerts[0]->message(), "更快更好玩");
      alerts[0]->dismissWithClickedButtonIndex(0, false);
    }
  }
  kit::Application::shared().setDelegate(nullptr);
  kit::Bundle::main().setRoot({});
}

}  // namespace
}  // namespace mirthly
