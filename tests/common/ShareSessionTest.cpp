// One share from the sheet to the result, driven by touches on the sheet.

#include "common/ShareSession.h"

#include <fstream>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/MemberSession.h"
#include "common/MirthlyManager.h"
#include "common/ShareContentTable.h"
#include "common/ShareLink.h"
#include "common/ShareTarget.h"
#include "common/VexActivityItem.h"
#include "kit/controls/Toast.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/media/ImageCache.h"
#include "kit/media/ImageData.h"
#include "kit/services/Configuration.h"
#include "kit/testing/FakeTransport.h"
#include "kit/testing/TestHome.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/Application.h"
#include "kit/ui/GraphicsContext.h"
#include "kit/ui/Pasteboard.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

namespace mirthly {
namespace {

// Hands the application the test window, so the share sheet can find the window to show in.
class AppDelegate : public kit::ApplicationDelegate {
 public:
  std::shared_ptr<kit::Window> appWindow;
  std::shared_ptr<kit::Window> window() const override { return appWindow; }
};

// A 40×30 solid-colour image encoded as JPEG at quality 0.8, giving a real non-empty picture to
// share.
std::string smallJpeg() {
  kit::ImageContext context({40, 30}, true, 1);
  context.context().setFillColor(kit::Color::fromRGB(230, 80, 20));
  context.context().fillRect({0, 0, 40, 30});
  return kit::JPEGRepresentation(context.image(), 0.8).value();
}

// Each line of the share service's outbox is one JSON record of a share sent; a missing file
// yields an empty list.
std::vector<kit::Json> outbox() {
  std::vector<kit::Json> lines;
  std::ifstream in(kit::ShareService::outboxPath());
  for (std::string line; std::getline(in, line);) lines.push_back(kit::Json::parse(line));
  return lines;
}

class ShareSessionTest : public ::testing::Test {
 protected:
  // Stores the domain s.test and member 315, signed in with the mark set, so links end in
  // memberid=315&isnew=1 and the tests can see whether a share clears the mark. The window is
  // given to the delegate before the delegate is installed.
  ShareSessionTest() {
    kit::Configuration::shared().reset();
    kit::Configuration::shared().set("image_host", "http://img.test");
    MirthlyManager::setApiHost("http://api.test");
    kit::Application::shared().resetForTesting();
    appDelegate->appWindow = window;
    window->setRootViewController(root);
    kit::Application::shared().setDelegate(appDelegate);
    window->makeKeyAndVisible();
    kit::Toast::clearHistory();
    kit::Pasteboard::general().clearForTesting();
    kit::UserDefaults::standard().setObject("shareDomain", "s.test");
    kit::UserDefaults::standard().setObject(MemberSession::kID, "315");
    kit::UserDefaults::standard().setBool(MemberSession::kMark, true);
    MemberSession::setLoggedIn(true);
  }
  ~ShareSessionTest() override {
    kit::Application::shared().resetForTesting();
    kit::Configuration::shared().reset();
    MirthlyManager::setApiHost("");
  }

  // A video share of item 5, as the feeds and the video page make it.
  std::shared_ptr<ShareSession> videoShare() {
    ShareSession::Setup setup;
    // The session calls this once it knows a domain, to build the item-5 video link.
    setup.link = [](const std::string& domain) { return ShareLink::forMember('v', domain, "5"); };
    // Receives the tapped target index and the link, which is nullopt when no domain could be had.
    setup.content = [](long index, const std::optional<std::string>& link) {
      return ShareContentTable::forItem(ShareItemKind::Video, index, "好笑", link);
    };
    // Counts shares reported as successful.
    setup.onShared = [this] { ++shared; };
    return ShareSession::create(std::move(setup));
  }

  // Waits for the sheet to slide in, finds the item among the panel's direct children whose tag
  // equals the index, taps it, then runs pending work and waits out the slide-away.
  void tapTarget(const std::shared_ptr<VexActivity>& sheet, long index) {
    ASSERT_TRUE(sheet);
    home.advance(VexActivity::slideSeconds);  // the panel takes touches once it is up
    const auto& panel = sheet->backGroundView();
    auto item = panel->findDescendant<VexActivityItem>(
        [&](const VexActivityItem& v) { return v.superview() == panel && v.tag() == index; });
    ASSERT_TRUE(item) << "no target " << index;
    touch.tap(*item);
    home.advance(0);
    home.advance(VexActivity::slideSeconds);
  }

  kit::testing::TestHome home;
  kit::testing::FakeTransport net;
  std::shared_ptr<AppDelegate> appDelegate = std::make_shared<AppDelegate>();
  std::shared_ptr<kit::Window> window = kit::Window::create();
  std::shared_ptr<kit::ViewController> root = std::make_shared<kit::ViewController>();
  kit::testing::TouchDriver touch{*window};
  int shared = 0;
};

// Target 0 of a video share: video kind and the table's fixed title, imageBytes above 0 because a
// picture was set, the success toast, and the mark cleared.
TEST_F(ShareSessionTest, ASuccessfulShareCarriesLinkAndPictureClearsMarkAndIsReported) {
  auto session = videoShare();
  session->setPictureData(smallJpeg());
  auto sheet = session->showInWindow();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->superview(), root->view()) << "over every screen";
  tapTarget(sheet, 0);

  const auto lines = outbox();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["platform"],
            kit::ShareService::platformName(kit::SharePlatform::WeChatFriend));
  EXPECT_EQ(lines[0]["url"], "http://s.test/v/detail/5.html?memberid=315&isnew=1");
  EXPECT_EQ(lines[0]["title"], "分享一个没节操的视频");
  EXPECT_EQ(lines[0]["text"], "好笑");
  EXPECT_EQ(lines[0]["mediaKind"], "video");
  EXPECT_GT(lines[0]["imageBytes"].get<int>(), 0);
  EXPECT_EQ(lines[0]["statusBarTips"], true);
  EXPECT_EQ(shared, 1);
  EXPECT_EQ(kit::Toast::lastMessage(), " ^_^ 分享成功 ");
  EXPECT_FALSE(kit::UserDefaults::standard().boolForKey(MemberSession::kMark));
  EXPECT_TRUE(net.requests().empty()) << "the session itself sends nothing with a domain stored";
}

TEST_F(ShareSessionTest, FailedOrCancelledSharesDoNothingAndSignedOutKeepsMark) {
  // The "share_result" setting makes the service report failure or cancel; neither calls onShared,
  // shows a toast, or touches the mark.
  for (const char* result : {"fail", "cancel"}) {
    kit::Configuration::shared().set("share_result", result);
    auto session = videoShare();
    tapTarget(session->showInWindow(), 3);
    EXPECT_EQ(shared, 0) << result;
    EXPECT_TRUE(kit::Toast::history().empty()) << result;
    EXPECT_TRUE(kit::UserDefaults::standard().boolForKey(MemberSession::kMark)) << result;
  }
  kit::Configuration::shared().set("share_result", "success");
  MemberSession::setLoggedIn(false);
  auto session = videoShare();
  // Signed out, index 2's text ends in the bare link with no memberid query, and the mark stays
  // set even though the share succeeds.
  tapTarget(session->showInWindow(), 2);
  EXPECT_EQ(shared, 1);
  EXPECT_TRUE(kit::UserDefaults::standard().boolForKey(MemberSession::kMark))
      << "only a signed-in member's share clears mark";
  EXPECT_EQ(outbox().back()["text"], "好笑http://s.test/v/detail/5.html");
}

TEST_F(ShareSessionTest, CopyLinkPutsTheLinkOnThePasteboardAndSharesNothing) {
  auto session = videoShare();
  // Copy link writes the full member link to the pasteboard, shows its own toast, and sends
  // nothing to the outbox.
  tapTarget(session->showInWindow(), ShareTarget::kCopyLink);
  EXPECT_EQ(kit::Pasteboard::general().string(),
            "http://s.test/v/detail/5.html?memberid=315&isnew=1");
  EXPECT_EQ(kit::Toast::lastMessage(), " ^_^ 链接已复制到剪切板 ");
  EXPECT_TRUE(outbox().empty());
  EXPECT_EQ(shared, 0);
}

TEST_F(ShareSessionTest, WithoutAStoredDomainTheShareWaitsForIt) {
  kit::UserDefaults::standard().removeObjectForKey("shareDomain");
  // The domain answer is delayed 0.5 s, so the test can look at the state while the session is
  // still waiting.
  net.respondJson("POST", "/Info/ShareDomain", {{"Status", "y"}, {"Domain", "late.test"}}, 0.5);
  auto session = videoShare();
  tapTarget(session->showInWindow(), ShareTarget::kCopyLink);
  EXPECT_EQ(net.requestsTo("/Info/ShareDomain").size(), 1u);
  // The request has gone out, but nothing is copied until the answer arrives; advancing 0.5 s
  // delivers it and the copy completes.
  EXPECT_FALSE(kit::Pasteboard::general().string()) << "no link without its host";
  home.advance(0.5);
  EXPECT_EQ(kit::Pasteboard::general().string(),
            "http://late.test/v/detail/5.html?memberid=315&isnew=1");

  // A domain that cannot be had: the share goes on without a link, copy copies nothing.
  kit::UserDefaults::standard().removeObjectForKey("shareDomain");
  kit::Pasteboard::general().clearForTesting();
  // -1009 makes the domain request fail. The share at index 1 is still written, with no url key,
  // and a later copy leaves the pasteboard empty.
  net.fail("POST", "/Info/ShareDomain", -1009);
  auto second = videoShare();
  tapTarget(second->showInWindow(), 1);
  home.advance(0);
  ASSERT_EQ(outbox().size(), 1u);
  EXPECT_FALSE(outbox()[0].contains("url"));
  auto third = videoShare();
  tapTarget(third->showInWindow(), ShareTarget::kCopyLink);
  home.advance(0);
  EXPECT_FALSE(kit::Pasteboard::general().string());
}

TEST_F(ShareSessionTest, PictureComesFromTheCacheOrADownloadThatTheShareWaitsFor) {
  const std::string jpeg = smallJpeg();
  // The cached file is stored under the same full image-host address the session looks up.
  const std::string cached = SharePicture::address("/cached.jpg");
  kit::ImageCache::shared().storeImageDataToDisk(jpeg, cached);
  struct Case {
    const char* name;
    std::string address;
    SharePictureSource source;
    size_t downloads;
  };
  kit::testing::FakeTransport::Answer picture;
  picture.body = jpeg;
  picture.contentType = "image/jpeg";
  // A one-second delay keeps each download pending, so the test can see the tap waiting for it.
  picture.delay = 1;
  net.respond("GET", "/cached.jpg", picture);
  net.respond("GET", "/new.jpg", picture);
  // downloads is how many GETs fetchPicture starts right away: none on a cache hit (re-encoded or
  // not), one when Download is forced or the cache misses.
  const Case cases[] = {
      {"cache hit", cached, SharePictureSource::CacheOrDownload, 0},
      {"cache hit re-encoded", cached, SharePictureSource::CachedPictureAsJpeg, 0},
      {"always downloaded", cached, SharePictureSource::Download, 1},
      {"cache miss", SharePicture::address("new.jpg"), SharePictureSource::CacheOrDownload, 1},
  };
  for (const Case& c : cases) {
    net.clearRequests();
    auto session = videoShare();
    session->fetchPicture(c.address, c.source);
    EXPECT_EQ(net.requests().size(), c.downloads) << c.name;
    const size_t before = outbox().size();
    tapTarget(session->showInWindow(), 0);
    if (c.downloads > 0) {
      // While the download is pending the tap writes nothing; advancing one second delivers the
      // picture and the share is written with it.
      EXPECT_EQ(outbox().size(), before) << c.name << ": waits for the download";
      home.advance(1);
    }
    ASSERT_EQ(outbox().size(), before + 1) << c.name;
    EXPECT_GT(outbox().back()["imageBytes"].get<int>(), 0) << c.name;
  }
  // A download that fails gives a share without a picture.
  net.fail("GET", "/gone.jpg", -1004);
  auto session = videoShare();
  session->fetchPicture(SharePicture::address("gone.jpg"), SharePictureSource::Download);
  tapTarget(session->showInWindow(), 0);
  EXPECT_FALSE(outbox().back().contains("imageBytes"));
}

// Every path is placed after the configured image host. A leading slash is optional, a doubled
// slash collapses to one, and text that starts with @ or a dot becomes part of the path rather
// than the host.
TEST(SharePictureTest, PathsStayOnTheImageHost) {
  kit::Configuration::shared().set("image_host", "http://img.test");
  EXPECT_EQ(SharePicture::address("/a/b.jpg"), "http://img.test/a/b.jpg");
  EXPECT_EQ(SharePicture::address("a/b.jpg"), "http://img.test/a/b.jpg");
  EXPECT_EQ(SharePicture::address("@other.host/x"), "http://img.test/@other.host/x");
  EXPECT_EQ(SharePicture::address(".other.host/x"), "http://img.test/.other.host/x");
  EXPECT_EQ(SharePicture::address("//other.host/x"), "http://img.test/other.host/x");
  kit::Configuration::shared().reset();
}

}  // namespace
}  // namespace mirthly
