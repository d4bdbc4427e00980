// The launch sequence: window and root screen, the two start-up flags, the member's first-launch
// defaults and cookies, the services, notification registration, URL and notification hand-offs.

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <nlohmann/json.hpp>

#include "AppDelegateTestFixture.h"
#include "app/ViewController.h"
#include "common/CookiesUtils.h"
#include "kit/foundation/Dispatch.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/net/CookieStorage.h"
#include "kit/render/Renderer.h"
#include "kit/testing/SolidPng.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Window.h"

namespace mirthly::testing {
namespace {

using kit::UserDefaults;

// Notes what the launch has done by the time the member's state is prepared.
class RecordingAppDelegate : public AppDelegate {
 public:
  // Each overridden hook pushes one entry, in call order. Suffixes show what had already happened
  // at that moment, so one vector comparison checks both the order of the hooks and what came
  // before them.
  std::vector<std::string> steps;
  // Returned by systemVersion(), so a test can launch as though on another system version by
  // setting this before launch().
  std::string version = kDesktopSystemVersion;

 protected:
  std::string systemVersion() const override { return version; }
  void writeFirstLaunchDefaults() override {
    // " after splash" is added only if the cover view already exists. That shows the defaults are
    // written while the splash is up, not before it is built.
    steps.push_back(std::string("defaults") + (customSplashView() ? " after splash" : ""));
    AppDelegate::writeFirstLaunchDefaults();
  }
  void restoreCookies() override {
    // The presence of "isInited" shows the defaults were written. A first launch stores it as an
    // empty string (see the later test), so has_value() is true even then.
    const bool defaultsWritten = UserDefaults::standard().objectForKey("isInited").has_value();
    // The analytics suffix is recorded so the expected vector can show it absent: cookies come
    // back before analytics starts.
    steps.push_back(std::string("cookies") + (defaultsWritten ? " after defaults" : "") +
                    (kit::Analytics::shared().isStarted() ? " after analytics" : ""));
    // The base call comes after the note, so the note describes the state just before the cookies
    // are restored.
    AppDelegate::restoreCookies();
  }
};

// Reads the whole app log into one string. If the file cannot be opened, nothing is copied and the
// result is an empty string.
std::string readLog() {
  std::ifstream in(kit::paths::caches() / "Logs" / "mirthly.log");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

using AppDelegateLaunchTest = AppDelegateTestFixture;

TEST_F(AppDelegateLaunchTest, PutsUpTheRootScreenInANavigationControllerBeforeAnythingElse) {
  const size_t observersBefore =
      kit::NotificationCenter::defaultCenter().observerCount("updateUI");  // the fixture's
  launch();
  const auto window = delegate->window();
  ASSERT_TRUE(window);
  EXPECT_EQ(kit::Application::shared().keyWindow(), window);
  EXPECT_EQ(window->frame(), kit::Screen::main().bounds());
  const auto nav =
      std::dynamic_pointer_cast<kit::NavigationController>(window->rootViewController());
  ASSERT_TRUE(nav);
  const auto root = std::dynamic_pointer_cast<ViewController>(nav->topViewController());
  ASSERT_TRUE(root);
  // Its view is loaded, so its "updateUI" observer was in place before the splash could end.
  EXPECT_TRUE(root->isViewLoaded());
  // The baseline is exactly one, so the next check means the root screen added exactly one
  // observer.
  EXPECT_EQ(observersBefore, 1u);
  // Exactly baseline + 1: a root screen that registered twice, or not at all, fails here.
  EXPECT_EQ(kit::NotificationCenter::defaultCenter().observerCount("updateUI"), observersBefore + 1)
      << "the root screen's, once";
}

TEST_F(AppDelegateLaunchTest, FirstLaunchWritesTheDefaultsAfterTheSplashAndBeforeTheCookies) {
  // A session from an earlier run, archived under "kCookie".
  kit::HTTPCookie cookie;
  cookie.name = "sid";
  cookie.value = "abc";
  cookie.domain = "api.test";
  ASSERT_TRUE(kit::CookieStorage::shared().setCookie(cookie));
  CookiesUtils::sharedCookiesUtils().saveCookies();
  kit::CookieStorage::shared().deleteAllCookies();

  auto recording = std::make_shared<RecordingAppDelegate>();
  launch(recording);
  // A single entry each: defaults written once with the splash up, cookies restored once after
  // them, and analytics not yet started at that point.
  EXPECT_EQ(recording->steps,
            (std::vector<std::string>{"defaults after splash", "cookies after defaults"}));
  EXPECT_EQ(kit::CookieStorage::shared().cookieHeaderForURL("http://api.test/home"), "sid=abc");

  UserDefaults& defaults = UserDefaults::standard();
  // A first launch stores each of these keys as an empty string, not as a missing value.
  for (const char* key : {"ID", "Balance", "InviteCount", "Name", "isInited"}) {
    EXPECT_EQ(defaults.objectForKey(key), kit::Json("")) << key;
  }
  EXPECT_EQ(defaults.objectForKey("login?"), kit::Json(false));
  EXPECT_EQ(defaults.objectForKey("isShowGuideView"), kit::Json(false));
  EXPECT_EQ(defaults.objectForKey("barrage"), kit::Json(true));
  EXPECT_EQ(defaults.objectForKey("IsGet"), kit::Json(false));
  EXPECT_EQ(defaults.objectForKey("mark"), kit::Json(true));
}

TEST_F(AppDelegateLaunchTest, StartsOnASettingsFileWithNulBytesAsOnAnEmptyOneAndRepairsIt) {
  // A member's settings, damaged: a NUL inside a text and inside a key.
  const std::string nul(1, '\0');
  // Building with std::string operator+ keeps each NUL byte, because `nul` is a one-character
  // string rather than a C string that would end at the NUL.
  const std::string damaged =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
      "<key>login?</key><true/><key>Na" +
      nul +
      "me</key><string>小明</string>"
      "<key>ID</key><string>4" +
      nul + "2</string></dict></plist>\n";
  const std::filesystem::path file = UserDefaults::standard().file();
  std::filesystem::create_directories(file.parent_path());
  // Written in binary so the NUL bytes reach the file unchanged.
  std::ofstream(file, std::ios::binary) << damaged;
  // Drops the cached standard defaults, so the launch reads the damaged file from disk.
  UserDefaults::resetStandardForTesting();

  launch();
  ASSERT_TRUE(delegate->window());
  UserDefaults& defaults = UserDefaults::standard();
  // Read as empty: this is a first launch, with its defaults.
  EXPECT_EQ(defaults.objectForKey("login?"), kit::Json(false));
  EXPECT_EQ(defaults.objectForKey("ID"), kit::Json(""));
  EXPECT_EQ(defaults.objectForKey("isInited"), kit::Json(""));

  // A write makes the defaults save the file again. A separate UserDefaults on the same path then
  // shows what is actually on disk.
  defaults.setString("ID", "7");
  const UserDefaults reread(file);
  EXPECT_EQ(reread.objectForKey("ID"), kit::Json("7"));
  EXPECT_EQ(reread.objectForKey("login?"), kit::Json(false));
  std::ifstream in(file, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // No NUL byte survives the rewrite.
  EXPECT_EQ(written.find('\0'), std::string::npos);
}

TEST_F(AppDelegateLaunchTest, SweepsTheCopiesUnfinishedWritesLeftOnlyAfterTheFirstFrame) {
  namespace fs = std::filesystem;
  const fs::path settings = UserDefaults::standard().file();
  const fs::path caches = kit::paths::caches();
  // The album outside the home, as the member's picture folder is.
  struct Folder {
    fs::path path;
    // The folder sits beside the test home, so this destructor removes it. It runs even when an
    // ASSERT returns early from the test.
    ~Folder() { fs::remove_all(path); }
  } const albumFolder{fs::path(home.path().string() + "-album")};
  const fs::path& album = albumFolder.path;
  kit::PhotoAlbum::shared().setFolder(album);
  // A process that has ended, and one that still runs (another instance sharing the album).
  const pid_t ended = ::fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  const std::string gone = std::to_string(ended);
  // The parent process is still running, so copies carrying its pid stand for saves that may be
  // under way and must be kept.
  const std::string running = std::to_string(::getppid());
  // Copies with this process's own pid are in the leftovers: they exist before launch, so this run
  // cannot have made them.
  const std::string earlierRunOfThisPid = std::to_string(::getpid());
  // What a crash between writing a copy and renaming it over the file leaves behind.
  const std::vector<fs::path> leftovers = {
      settings.parent_path() / ("." + settings.filename().string() + ".a1B2c3"),
      caches / ".recommend.txt.Zz09yY",
      caches / ".4711.html.QwErTy",
      caches / "images" / ".3f2a.bQ7xK2",
      kit::paths::documents() / "20261213101010" / ".20261213101010.jpg.000000",
      album / (".saving-" + gone + "-3"),
      album / ("..saving-" + gone + "-4.x9Y8z7"),
      album / (".saving-" + earlierRunOfThisPid + "-1"),
      album / ("..saving-" + earlierRunOfThisPid + "-2.AbCdEf"),
  };
  // Files of the app and of others that only look alike stay, and so do the copies of saves
  // that may still be under way.
  const std::vector<fs::path> keep = {
      caches / "recommend.txt",
      caches / ".recommend.txt.abcde",
      caches / "recommend.txt.abcdef",
      caches / ".abcdef",
      caches / ".x.abc-ef",
      album / "IMG_0001.JPG",
      album / (".saving-" + running + "-1"),
      album / ("..saving-" + running + "-2.q1W2e3"),
      album / ".saving-1",
      album / ".saving-x-1",
      album / ("..saving-" + gone + "-5.abc"),
      album / ("saving-" + gone + "-6"),
      album / ".DS_Store",
  };
  // Both lists get the same contents, so only a file's name decides whether the sweep removes it.
  for (const auto& list : {leftovers, keep}) {
    for (const fs::path& file : list) {
      fs::create_directories(file.parent_path());
      std::ofstream(file) << "kCookie session";
    }
  }
  // Directories whose names match the leftover patterns must survive. The sweep removes files
  // only.
  fs::create_directories(caches / ".folder.abcdef");
  fs::create_directories(album / (".saving-" + gone + "-7"));

  launch();
  ASSERT_TRUE(delegate->window());
  // Until the window's first frame the launch leaves the disk alone, however long it runs.
  home.advance(1);
  // One second passes on the manual clock and the background queue drains. The leftovers still
  // exist, so the sweep waits for the first frame, not for a timer or idle time.
  kit::dispatch::global().waitIdle();
  for (const fs::path& file : leftovers) EXPECT_TRUE(fs::exists(file)) << file;

  // The first frame is drawn. Then due main-loop work runs and the background queue is drained, so
  // the sweep can finish before the checks.
  kit::Renderer::render(*delegate->window());
  home.advance(0);
  kit::dispatch::global().waitIdle();
  for (const fs::path& file : leftovers) EXPECT_FALSE(fs::exists(file)) << file;
  for (const fs::path& file : keep) EXPECT_TRUE(fs::exists(file)) << file;
  EXPECT_TRUE(fs::is_directory(caches / ".folder.abcdef"));
  EXPECT_TRUE(fs::is_directory(album / (".saving-" + gone + "-7")));

  // The next picture saved is numbered by the album's pictures and other files, not by the
  // copies of saves.
  bool saved = false;
  fs::path savedPath;
  // The completion runs when the save ends. runUntil waits up to 10 seconds for it and fails the
  // test if it never comes.
  kit::PhotoAlbum::shared().writeImageData(
      kit::testing::SolidPng::rgba(4, 4),
      [&](const fs::path& path, const std::optional<std::string>& error) {
        EXPECT_FALSE(error);
        savedPath = path;
        saved = true;
      });
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return saved; }, 10));
  // Six: IMG_0001.JPG and the five others of `keep` that are not copies of saves.
  EXPECT_EQ(savedPath.filename(), "IMG_0007.PNG");
}

TEST_F(AppDelegateLaunchTest, SecondLaunchWritesNothing) {
  launch();
  UserDefaults& defaults = UserDefaults::standard();
  // The values differ from the first-launch defaults, so any rewrite on the second launch would
  // show.
  defaults.setBool("login?", true);
  defaults.setString("ID", "42");
  defaults.setBool("barrage", false);
  // Saved before the restart, so the second launch reads these values back.
  defaults.synchronize();

  // Lets the shared application launch a second time in the same process.
  kit::Application::shared().resetForTesting();
  launch();
  EXPECT_EQ(defaults.objectForKey("login?"), kit::Json(true));
  EXPECT_EQ(defaults.objectForKey("ID"), kit::Json("42"));
  EXPECT_EQ(defaults.objectForKey("barrage"), kit::Json(false));
}

TEST_F(AppDelegateLaunchTest, StoresTheStartUpFlagsAndKeepsTheDomainOnABadAnswer) {
  launch();
  // One request each per launch.
  EXPECT_EQ(net.requestsTo("/Info/IsShowInfo").size(), 1u);
  EXPECT_EQ(net.requestsTo("/Info/ShareDomain").size(), 1u);
  // The share-domain request carries the client identifier in its User-Agent.
  EXPECT_NE(net.lastRequest("/Info/ShareDomain")->header("User-Agent").find("client-mtly-ios"),
            std::string::npos);
  UserDefaults& defaults = UserDefaults::standard();
  EXPECT_TRUE(defaults.boolForKey("showTips"));
  EXPECT_EQ(defaults.stringForKey("shareDomain"), "share.test");

  // Later launches: answers without a usable "Domain", and failures, keep what was stored.
  struct Case {
    const char* name;
    std::function<void()> script;
  };
  // Each script replaces the fake network's answer before the next launch. In every case the
  // domain from the first launch must survive.
  const Case cases[] = {
      {"no Domain",
       [&] {
         net.respondJson("POST", "/Info/ShareDomain", {{"Status", "y"}});
       }},
      {"null Domain",
       [&] {
         net.respondJson("POST", "/Info/ShareDomain", {{"Status", "y"}, {"Domain", nullptr}});
       }},
      {"not JSON",
       [&] {
         net.respond("POST", "/Info/ShareDomain", answer(200, "<html>busy</html>", "text/html"));
       }},
      {"timed out", [&] { net.fail("POST", "/Info/ShareDomain", -1001); }},
      {"Status n",
       [&] {
         net.respondJson("POST", "/Info/ShareDomain", {{"Status", "n"}, {"Domain", "bad.test"}});
       }},
      {"empty Domain",
       [&] {
         net.respondJson("POST", "/Info/ShareDomain", {{"Status", "y"}, {"Domain", ""}});
       }},
  };
  for (const Case& c : cases) {
    c.script();
    kit::Application::shared().resetForTesting();
    launch();
    EXPECT_EQ(defaults.stringForKey("shareDomain"), "share.test") << c.name;
  }

  // An answer that is not an object is a failure: it leaves the stored flag alone.
  net.respond("POST", "/Info/IsShowInfo", answer(200, "null", "application/json"));
  kit::Application::shared().resetForTesting();
  launch();
  EXPECT_TRUE(defaults.boolForKey("showTips"));

  // A well-formed answer does overwrite the flag, which shows the earlier check was not just a
  // flag that never changes.
  net.respondJson("POST", "/Info/IsShowInfo", {{"Status", "y"}, {"IsShow", false}});
  kit::Application::shared().resetForTesting();
  launch();
  EXPECT_FALSE(defaults.boolForKey("showTips"));
}

TEST_F(AppDelegateLaunchTest, StartsTheServicesFromTheConfiguration) {
  kit::Configuration::shared().set("push_access_id", "2200112233");
  launch();
  EXPECT_TRUE(kit::Analytics::shared().isStarted());
  EXPECT_EQ(kit::Analytics::shared().reportPolicy(), 1);
  EXPECT_EQ(kit::Analytics::shared().channelId(), "");
  EXPECT_TRUE(kit::PushService::shared().isStarted());
  EXPECT_EQ(kit::PushService::shared().accessId(), 2200112233u);
  EXPECT_TRUE(kit::ShareService::shared().isRegistered());
  // The push service answered the registration with a device token on the main loop.
  home.advance(0);
  EXPECT_TRUE(kit::PushService::shared().isDeviceRegistered());
}

TEST_F(AppDelegateLaunchTest, RegistersNotificationsByTheSystemVersion) {
  struct Case {
    const char* version;
    bool withCategory;
  };
  // Each version gets a fresh application and push service, so settings registered in the previous
  // iteration cannot satisfy this one.
  for (const Case c : {Case{"9.0", true}, Case{"8.0", true}, Case{"7.1", false}}) {
    auto recording = std::make_shared<RecordingAppDelegate>();
    recording->version = c.version;
    kit::Application::shared().resetForTesting();
    kit::PushService::shared().resetForTesting();
    launch(recording);

    const kit::Application& app = kit::Application::shared();
    ASSERT_TRUE(app.registeredSettings()) << c.version;
    const kit::UserNotificationSettings& settings = *app.registeredSettings();
    // Every version registers the same types. Only the categories differ.
    EXPECT_EQ(settings.types, 7u) << c.version;
    EXPECT_TRUE(app.isRegisteredForRemoteNotifications()) << c.version;
    if (!c.withCategory) {
      EXPECT_TRUE(settings.categories.empty()) << c.version;
      continue;
    }
    ASSERT_EQ(settings.categories.size(), 1u) << c.version;
    const kit::UserNotificationCategory& category = settings.categories[0];
    EXPECT_EQ(category.identifier, "INVITE_CATEGORY");
    // The default and minimal contexts must each offer the same single accept action.
    for (auto context : {kit::UserNotificationActionContext::Default,
                         kit::UserNotificationActionContext::Minimal}) {
      const auto& actions = category.actionsForContext(context);
      ASSERT_EQ(actions.size(), 1u);
      EXPECT_EQ(actions[0].identifier, "ACCEPT_IDENTIFIER");
      EXPECT_EQ(actions[0].title, "Accept");
      EXPECT_EQ(actions[0].activationMode, kit::UserNotificationActivationMode::Foreground);
      EXPECT_FALSE(actions[0].destructive);
      EXPECT_FALSE(actions[0].authenticationRequired);
    }
  }
}

TEST_F(AppDelegateLaunchTest, HandsUrlsToTheSharingServiceAndAnswersWhatItAnswers) {
  launch();
  kit::Application& app = kit::Application::shared();
  const kit::Configuration& config = kit::Configuration::shared();
  struct Case {
    std::string url;
    bool handled;
  };
  // The first three schemes are built from the configured WeChat, QQ and Weibo ids, so they belong
  // to the sharing service. The last two do not.
  const Case cases[] = {
      {config.wechatAppId() + "://oauth?code=1&state=x", true},
      {"tencent" + config.qqAppId() + "://response_from_qq?source=qq", true},
      {"wb" + config.weiboAppKey() + "://response?id=1", true},
      {"someotherapp://open", false},
      {"https://example.com/", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kit::ShareService::shared().handleOpenURL(c.url), c.handled) << c.url;
    // The application's delivery path and the delegate must give the same answer that the sharing
    // service gives directly.
    EXPECT_EQ(app.deliverOpenURL(c.url, "com.tencent.xin", nullptr), c.handled) << c.url;
    EXPECT_EQ(delegate->handleOpenURL(app, c.url), c.handled) << c.url;
  }
}

TEST_F(AppDelegateLaunchTest, PassesNotificationsToThePushServiceAndNeverLogsTheToken) {
  launch();
  kit::Application& app = kit::Application::shared();
  kit::PushService& push = kit::PushService::shared();

  // Given in the bracketed, space-separated form. The test only checks that its first group never
  // reaches the log.
  const std::string token =
      "<0a1b2c3d 4e5f6071 8293a4b5 c6d7e8f9 0a1b2c3d 4e5f6071 8293a4b5 c6d7e8f9>";
  app.deliverDeviceToken(token);
  home.advance(0);
  EXPECT_TRUE(push.isDeviceRegistered());
  const std::string log = readLog();
  EXPECT_EQ(log.find("0a1b2c3d"), std::string::npos);

  app.deliverRemoteNotification({{"aps", {{"alert", "新段子"}}}});
  push.scheduleLocalNotification(kit::LocalNotification::fromJson(
      {{"alertBody", "提醒"}, {"userInfo", {{"clockID", "myid"}}}}));
  push.scheduleLocalNotification(kit::LocalNotification::fromJson(
      {{"alertBody", "别的"}, {"userInfo", {{"clockID", "other"}}}}));
  // Another alarm of the same clock: the one that arrives must not take it along.
  push.scheduleLocalNotification(kit::LocalNotification::fromJson(
      {{"alertBody", "明天的提醒"}, {"userInfo", {{"clockID", "myid"}}}}));
  app.deliverLocalNotification({{"alertBody", "提醒"}, {"userInfo", {{"clockID", "myid"}}}});
  // At least the remote notification and the local one have been handled. The last one handled
  // carries only the userInfo.
  ASSERT_GE(push.handledNotifications().size(), 2u);
  EXPECT_EQ(push.handledNotifications().back(), (kit::Json{{"clockID", "myid"}}));
  // Of the three scheduled alarms, only the delivered one is removed, and the other two keep their
  // order.
  ASSERT_EQ(push.scheduledLocalNotifications().size(), 2u);
  EXPECT_EQ(push.scheduledLocalNotifications()[0].alertBody, "别的");
  EXPECT_EQ(push.scheduledLocalNotifications()[1].alertBody, "明天的提醒");

  app.deliverRegistrationError("no valid aps-environment");
  int completions = 0;
  // Both actions call their completion, known identifier or not.
  app.deliverAction("ACCEPT_IDENTIFIER", kit::Json::object(), [&] { ++completions; });
  app.deliverAction("OTHER", kit::Json::object(), [&] { ++completions; });
  EXPECT_EQ(completions, 2);
  const std::string after = readLog();
  EXPECT_NE(after.find("Error: no valid aps-environment"), std::string::npos);
  EXPECT_EQ(after.find("ACCEPT_IDENTIFIER is clicked"),
            after.rfind("ACCEPT_IDENTIFIER is clicked"));
  EXPECT_NE(after.find("ACCEPT_IDENTIFIER is clicked"), std::string::npos);
}

}  // namespace
}  // namespace mirthly::testing
