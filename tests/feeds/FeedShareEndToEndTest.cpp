// Sharing and liking list rows against the demo content server started in this process, over
// real HTTP, with the sharing stand-in set to succeed and to fail, driven by touches.

#include <gtest/gtest.h>

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <fstream>
#include "app/AppDelegate.h"
#include "app/ViewController.h"
#include "common/LoadMoreView.h"
#include "common/MirthlyManager.h"
#include "common/PullRefreshView.h"
#include "common/ScreenRegistry.h"
#include "common/StringExtension.h"
#include "common/VexActivity.h"
#include "common/VexActivityItem.h"
#include "feeds/ChannelFeedScreen.h"
#include "feeds/TagViewController.h"
#include "kit/controls/Toast.h"
#include "kit/foundation/PropertyList.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/services/Analytics.h"
#include "kit/services/Configuration.h"
#include "kit/services/PushService.h"
#include "kit/services/ShareService.h"
#include "kit/testing/TestHome.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Pasteboard.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"
#include "tests/feeds/AppEndToEndTest.h"

namespace mirthly {
namespace {

using kit::testing::TouchDriver;

class FeedShareEndToEndTest : public AppEndToEndTest {};

// The first button under `view` (not `view` itself) whose image is `image`.
std::shared_ptr<kit::Button> barButton(kit::View& view, const std::string& image) {
  return view.findDescendant<kit::Button>([&](const kit::Button& button) {
    auto normal = button.imageForState(kit::ControlStateNormal);
    return &button != &view && normal && normal->name() == image;
  });
}

std::shared_ptr<VexActivity> sheetIn(kit::View& view) {
  return view.findDescendant<VexActivity>(
      [&](const VexActivity& sheet) { return &sheet != &view; });
}

size_t outboxLines() {
  std::ifstream in(kit::ShareService::outboxPath());
  size_t n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

// Every sheet that opens is counted, whatever the share then does; the row, not drawn again in
// between, takes one more for each count the server accepts.
TEST_F(FeedShareEndToEndTest, EverySheetIsCountedAsItOpensAndRaisesTheRow) {
  launch();
  auto recommend = feed(0);
  ASSERT_TRUE(runUntil([&] { return !recommend->dataArray().empty(); }));
  settle(0.5);
  auto row = [&] {
    return recommend->tableView()->cellForRowAtIndexPath(kit::IndexPath::indexPathForRow(0, 0));
  };
  ASSERT_TRUE(row());
  const std::string id = kit::describe(kit::lookup(recommend->dataArray().at(0), "id"));
  const int before = kit::intValue(recommend->dataArray().at(0), "sharecount");
  TouchDriver finger(*window);

  auto shareTo = [&](long target) {
    auto shareButton = barButton(*row(), "share");
    ASSERT_TRUE(shareButton);
    finger.tap(*shareButton);
    settle(0.5);
    auto sheet = sheetIn(*window);
    ASSERT_TRUE(sheet);
    const auto& panel = sheet->backGroundView();
    auto item = panel->findDescendant<VexActivityItem>(
        [&](const VexActivityItem& v) { return v.superview() == panel && v.tag() == target; });
    ASSERT_TRUE(item) << "the sheet offers " << target;
    finger.tap(*item);
    settle(1);
  };

  struct Case {
    const char* result;
    long target;
    size_t lines;   // outbox lines afterwards
    size_t counts;  // count requests afterwards
    int shareCount;
  };
  const Case cases[] = {
      {"fail", 0, 1, 1, before + 1},
      {"cancel", 3, 2, 2, before + 2},
      {"success", 0, 3, 3, before + 3},
  };
  for (const Case& c : cases) {
    kit::Configuration::shared().set("share_result", c.result);
    shareTo(c.target);
    ASSERT_TRUE(runUntil([&] { return requestsTo("/Info/UpdateShareCount").size() >= c.counts; }));
    settle(0.5);
    EXPECT_EQ(outboxLines(), c.lines) << c.result;
    const auto counts = requestsTo("/Info/UpdateShareCount");
    EXPECT_EQ(counts.size(), c.counts) << c.result;
    ASSERT_TRUE(runUntil(
        [&] { return kit::intValue(recommend->dataArray().at(0), "sharecount") == c.shareCount; },
        5))
        << c.result;
  }
  EXPECT_EQ(barButton(*row(), "share")->titleForState(kit::ControlStateNormal),
            std::to_string(before + 3));
  EXPECT_TRUE(barButton(*row(), "share")->isSelected());

  // Copy link: the link on the pasteboard with its toast; nothing shared, only the sheet counted.
  shareTo(5);
  const std::string domain = kit::UserDefaults::standard().stringForKey("shareDomain");
  ASSERT_TRUE(kit::Pasteboard::general().string());
  EXPECT_NE(kit::Pasteboard::general().string()->find("http://" + domain + "/"), std::string::npos);
  EXPECT_NE(kit::Pasteboard::general().string()->find("/detail/" + id + ".html"),
            std::string::npos);
  EXPECT_EQ(kit::Toast::lastMessage(), " ^_^ 链接已复制到剪切板 ");
  EXPECT_EQ(outboxLines(), 3u);
  ASSERT_TRUE(runUntil(
      [&] { return kit::intValue(recommend->dataArray().at(0), "sharecount") == before + 4; }, 5));
  EXPECT_EQ(requestsTo("/Info/UpdateShareCount").size(), 4u);

  // A like after the counted shares keeps them, and reaches the server once.
  finger.tap(*barButton(*row(), "praise"));
  ASSERT_TRUE(runUntil([&] { return requestsTo("/Info/Like").size() == 1; }));
  EXPECT_EQ(kit::intValue(recommend->dataArray().at(0), "sharecount"), before + 4);
  EXPECT_EQ(kit::intValue(recommend->dataArray().at(0), "propIsShare"), 1);
}

}  // namespace
}  // namespace mirthly
