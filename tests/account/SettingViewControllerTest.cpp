// The settings screen driven by touches: the cache row's size and its two alerts, the clean-up
// with its overlay and what it leaves (Documents untouched, a file that cannot go reported),
// sign-out, and the about page asked of the screen registry.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "account/SettingViewController.h"
#include "common/CookiesUtils.h"
#include "common/MemberSession.h"
#include "common/MirthlyManager.h"
#include "common/ScreenRegistry.h"
#include "kit/controls/ProgressOverlay.h"
#include "kit/foundation/Dispatch.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Paths.h"
#include "kit/net/CookieStorage.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TableViewCell.h"
#include "tests/account/AccountTestSupport.h"

namespace mirthly {
namespace {

namespace fs = std::filesystem;
using testing::buttonTitled;
using testing::isShowing;
using testing::labelWithText;
using testing::viewsOf;

void writeFile(const fs::path& path, size_t bytes) {
  ASSERT_TRUE(kit::files::createDirectories(path.parent_path()));
  ASSERT_TRUE(kit::files::writeAtomically(path, std::string(bytes, 'x')));
}

// A file that this process cannot remove while the object lives: its folder made read-only for
// an ordinary user; for root, which ignores modes, the file marked immutable. `locked()` is false
// where neither can be done.
class UndeletableFile {
 public:
  explicit UndeletableFile(fs::path file) : file_(std::move(file)) {
    if (::geteuid() != 0) {
      locked_ = ::chmod(file_.parent_path().c_str(), 0555) == 0;
      return;
    }
    const int fd = ::open(file_.c_str(), O_RDONLY);
    int flags = 0;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_IMMUTABLE_FL;
      locked_ = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (fd >= 0) ::close(fd);
  }
  ~UndeletableFile() {
    if (!locked_) return;
    if (::geteuid() != 0) {
      ::chmod(file_.parent_path().c_str(), 0755);
      return;
    }
    const int fd = ::open(file_.c_str(), O_RDONLY);
    int flags = 0;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_IMMUTABLE_FL;
      ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    if (fd >= 0) ::close(fd);
  }
  UndeletableFile(const UndeletableFile&) = delete;
  UndeletableFile& operator=(const UndeletableFile&) = delete;
  bool locked() const { return locked_; }

 private:
  fs::path file_;
  bool locked_ = false;
};

class SettingViewControllerTest : public testing::AccountTest {
 protected:
  SettingViewControllerTest() {
    MirthlyManager::setApiHost("http://api.test");
    MemberSession::writeFirstLaunchDefaultsIfNeeded();
    root = std::make_shared<kit::ViewController>();
    navigation = kit::NavigationController::create(root);
    showWindow(navigation);
    // The "my" page, from which settings are opened.
    navigation->pushViewController(myPage, false);
  }

  // Signs a member in as a sign-in would leave them: flag, figures and archived cookies.
  static void signIn() {
    MemberSession::setLoggedIn(true);
    kit::UserDefaults::standard().setString(MemberSession::kID, "42");
    ASSERT_TRUE(kit::CookieStorage::shared().setCookie(
        {"sid", "secret", "api.test", "/", std::nullopt, false, false}));
    CookiesUtils::sharedCookiesUtils().saveCookies();
  }

  void openSettings() {
    screen = SettingViewController::create();
    navigation->pushViewController(screen, false);
    touch->wait(0.5);
  }

  std::shared_ptr<kit::View> windowView() const { return window; }
  // The size text of the "清除缓存" row, found as the row's label that ends in "MB".
  std::string sizeLabel() const {
    auto labels = viewsOf<kit::Label>(screen->view(), [](const kit::Label& l) {
      return l.text().size() > 2 && l.text().ends_with("MB") && isShowing(l);
    });
    return labels.size() == 1 ? labels.front()->text() : "(no single size label)";
  }
  void tapRow(const std::string& title) { tap(labelWithText(screen->view(), title)); }
  std::vector<std::shared_ptr<kit::AlertView>> alerts() const {
    return viewsOf<kit::AlertView>(window, [](const kit::AlertView& a) { return isShowing(a); });
  }
  std::vector<std::shared_ptr<kit::ProgressOverlay>> overlays() const {
    return viewsOf<kit::ProgressOverlay>(
        window, [](const kit::ProgressOverlay& o) { return isShowing(o); });
  }
  // Lets the background clean-up finish and the main loop show what it handed over.
  void finishCleanUp() {
    kit::dispatch::global().waitIdle();
    touch->wait(0.05);
  }
  // The picture of the overlay's result tip.
  std::string overlayImage() const {
    auto found = overlays();
    if (found.size() != 1) return "(no single overlay)";
    auto images = viewsOf<kit::ImageView>(found.front(), [](const kit::ImageView& v) {
      return v.image() != nullptr && isShowing(v);
    });
    return images.size() == 1 ? images.front()->image()->name() : "(no single picture)";
  }
  // Confirms the clean-up from the row and lets it finish.
  void cleanUp() {
    tapRow("清除缓存");
    ASSERT_EQ(alerts().size(), 1u);
    tap(buttonTitled(window, "好"));
    finishCleanUp();
  }

  std::shared_ptr<kit::ViewController> root;
  std::shared_ptr<kit::ViewController> myPage = std::make_shared<kit::ViewController>();
  std::shared_ptr<kit::NavigationController> navigation;
  std::shared_ptr<SettingViewController> screen;
  fs::path caches = kit::paths::caches();
};

TEST_F(SettingViewControllerTest, SizeRowMeasuresTheCachesFolder) {
  struct Case {
    size_t bytes;
    const char* label;
  };
  // 5000 bytes are under 0.005 MB: the row reads as empty.
  for (const Case& c : {Case{0, "0.00MB"}, Case{5000, "0.00MB"}, Case{1572864, "1.50MB"}}) {
    SCOPED_TRACE(c.bytes);
    if (c.bytes > 0) writeFile(caches / "ImageCache" / std::to_string(c.bytes), c.bytes);
    openSettings();
    EXPECT_EQ(sizeLabel(), c.label);
    navigation->popViewControllerAnimated(false);
    kit::files::remove(caches / "ImageCache");
  }
}

TEST_F(SettingViewControllerTest, AnEmptyCacheOnlySaysSo) {
  writeFile(caches / "tiny", 100);
  openSettings();
  tapRow("清除缓存");

  auto shown = alerts();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown.front()->title(), "Mirthly提醒您");
  EXPECT_EQ(shown.front()->message(), "暂无缓存");
  EXPECT_EQ(shown.front()->numberOfButtons(), 1);
  tap(buttonTitled(window, "好"));
  finishCleanUp();

  EXPECT_TRUE(alerts().empty());
  EXPECT_TRUE(overlays().empty());
  EXPECT_TRUE(kit::files::exists(caches / "tiny"));
}

TEST_F(SettingViewControllerTest, CancelDeletesNothing) {
  writeFile(caches / "12.html", 1572864);
  openSettings();
  tapRow("清除缓存");

  auto shown = alerts();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown.front()->message(), "当前缓存大小为1.50MB,确定要清理吗？");
  tap(buttonTitled(window, "取消"));
  finishCleanUp();

  EXPECT_TRUE(alerts().empty());
  EXPECT_TRUE(overlays().empty());
  EXPECT_TRUE(kit::files::exists(caches / "12.html"));
  EXPECT_EQ(sizeLabel(), "1.50MB");
}

TEST_F(SettingViewControllerTest, OkEmptiesCachesAndLeavesDocuments) {
  writeFile(caches / "ImageCache" / "a", 1048576);
  writeFile(caches / "ImageCache" / "b", 1000);
  writeFile(caches / "12.html", 20000);
  const fs::path list = kit::paths::documents() / "recommend.txt";
  writeFile(list, 3000);
  openSettings();

  cleanUp();

  EXPECT_TRUE(kit::files::subpaths(caches).empty());
  EXPECT_TRUE(kit::files::exists(list));
  ASSERT_EQ(overlays().size(), 1u);
  EXPECT_TRUE(labelWithText(window, "清理成功"));
  EXPECT_EQ(overlayImage(), "37x-Checkmark.png");
  EXPECT_EQ(sizeLabel(), "0.00MB");

  // The tip stays 2 s, then fades away and leaves the view tree.
  touch->wait(1.9);
  EXPECT_EQ(overlays().size(), 1u);
  touch->wait(0.1 + kit::ProgressOverlay::fadeSeconds + 0.05);
  EXPECT_TRUE(viewsOf<kit::ProgressOverlay>(window).empty());
  // The screen answers touches again.
  tapRow("清除缓存");
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts().front()->message(), "暂无缓存");
}

TEST_F(SettingViewControllerTest, AFileThatCannotGoIsReportedWithTheSizeLeft) {
  writeFile(caches / "loose.bin", 1048576);
  writeFile(caches / "locked" / "kept.bin", 524288);
  UndeletableFile kept(caches / "locked" / "kept.bin");
  if (!kept.locked()) GTEST_SKIP() << "no way to make a file undeletable here";
  openSettings();

  cleanUp();

  EXPECT_FALSE(kit::files::exists(caches / "loose.bin"));
  EXPECT_TRUE(kit::files::exists(caches / "locked" / "kept.bin"));
  EXPECT_FALSE(labelWithText(window, "清理成功"));
  EXPECT_TRUE(labelWithText(window, "清理失败"));
  EXPECT_EQ(overlayImage(), "37x-Checkerror.png");
  EXPECT_EQ(sizeLabel(), "0.50MB");
  touch->wait(2.5);
  EXPECT_TRUE(viewsOf<kit::ProgressOverlay>(window).empty());
}

TEST_F(SettingViewControllerTest, SignOutClearsTheSessionAndReturnsToTheRoot) {
  signIn();
  int refreshes = 0;
  kit::ObserverToken observer = kit::NotificationCenter::defaultCenter().addObserver(
      MemberSession::kRefreshNotification, [&](const kit::Notification&) { ++refreshes; });
  openSettings();

  tap(buttonTitled(screen->view(), "退出当前登录"));
  touch->wait(0.5);

  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
  EXPECT_EQ(navigation->topViewController(), root);
  EXPECT_TRUE(kit::CookieStorage::shared().cookies().empty());
  // On disk at once: a process killed now starts signed out, without the old cookies.
  kit::UserDefaults::resetStandardForTesting();
  EXPECT_FALSE(MemberSession::isLoggedIn());
  EXPECT_FALSE(kit::UserDefaults::standard().objectForKey(MemberSession::kCookie).has_value());
  // The member's figures stay.
  EXPECT_EQ(MemberSession::memberID(), "42");
}

TEST_F(SettingViewControllerTest, NoSignOutButtonWhenSignedOut) {
  openSettings();
  EXPECT_FALSE(buttonTitled(screen->view(), "退出当前登录"));
  navigation->popToRootViewControllerAnimated(false);

  signIn();
  openSettings();
  EXPECT_TRUE(buttonTitled(screen->view(), "退出当前登录"));
}

TEST_F(SettingViewControllerTest, AboutAsksForTheApiHostsAboutPage) {
  std::vector<std::string> asked;
  std::shared_ptr<kit::ViewController> asker;
  ScreenRegistry::shared().setWebOpener(
      [&](const std::shared_ptr<kit::ViewController>& from, const WebScreenAsk& ask) {
        asker = from;
        asked.push_back(ask.urlString);
      });
  openSettings();

  tapRow("关于我们");

  EXPECT_EQ(asked, std::vector<std::string>{"http://api.test/about"});
  EXPECT_EQ(asker, screen);
  EXPECT_TRUE(alerts().empty());
}

TEST_F(SettingViewControllerTest, BackReturnsToTheScreenBefore) {
  openSettings();
  EXPECT_EQ(navigation->navigationBar()->topItem()->title(), "设置");
  tap(buttonTitled(window, "返回"));
  touch->wait(0.5);
  EXPECT_EQ(navigation->topViewController(), myPage);
}

}  // namespace
}  // namespace mirthly
