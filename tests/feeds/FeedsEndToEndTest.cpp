// The app against the demo content server started in this process, over real HTTP: the root
// screen with its five tabs, the lists' refreshes and pages, their closing texts, failures, the
// list cache file and the tag page, driven by touches.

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

#include "app/AppDelegate.h"
#include "app/ViewController.h"
#include "common/LoadMoreView.h"
#include "common/MirthlyManager.h"
#include "common/PullRefreshView.h"
#include "common/ScreenRegistry.h"
#include "common/StringExtension.h"
#include "feeds/ChannelFeedScreen.h"
#include "feeds/TagViewController.h"
#include "kit/foundation/PropertyList.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/services/Analytics.h"
#include "kit/services/Configuration.h"
#include "kit/services/PushService.h"
#include "kit/services/ShareService.h"
#include "kit/testing/ClosedPort.h"
#include "kit/testing/TestHome.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"
#include "tests/feeds/AppEndToEndTest.h"

namespace mirthly {
namespace {

using kit::testing::TouchDriver;

using kit::testing::closedPort;

class FeedsEndToEndTest : public AppEndToEndTest {
 protected:
  // The articles tab after launch, settled with its first ten rows and the five the row
  // prefetch brings.
  std::shared_ptr<ChannelFeedScreen> openArticles() {
    launch();
    tapTab(4);
    auto articles = feed(4);
    EXPECT_TRUE(runUntil([&] { return articles->dataArray().size() == 15; }));
    settle(2);
    return articles;
  }
};

TEST_F(FeedsEndToEndTest, TheRootScreenShowsItsTitleTheFiveTabsAndTheRecommendRows) {
  launch();
  EXPECT_EQ(nav->navigationBar()->titleLabel()->text(), "Mirthly");
  std::vector<std::string> titles;
  for (const auto& label : root->containerVC()->menuView()->itemViewArray())
    titles.push_back(label->text());
  EXPECT_EQ(titles, (std::vector<std::string>{"推荐", "视频", "图片", "段子", "文章"}));

  auto recommend = feed(0);
  ASSERT_TRUE(runUntil([&] { return !recommend->dataArray().empty(); }));
  settle(0.3);
  EXPECT_FALSE(recommend->tableView()->visibleCells().empty());
  // The container's first report is a second tap on tab 0: a tap refresh of a list that was
  // never refreshed on this device closes with its own count, even at 0.
  EXPECT_EQ(headerText(*recommend), "更新10条内容");
  EXPECT_TRUE(kit::UserDefaults::standard().objectForKey("homeupdatetime").has_value());
  const auto homeRequests = requestsTo("/home");
  ASSERT_EQ(homeRequests.size(), 1u);
  EXPECT_NE(homeRequests[0].dump().find("notinids"), std::string::npos);
  EXPECT_FALSE(requestsTo("/Ad/AdSwitch").empty());

  // The list cache file holds the list as it was answered.
  auto cached = kit::plist::readFromFile(getCachePath("recommend", ".txt"));
  ASSERT_TRUE(cached);
  ASSERT_EQ(cached->size(), recommend->dataArray().size());
  for (size_t i = 0; i < cached->size(); ++i) {
    kit::Json record = *recommend->dataArray().at(i);
    record.erase("isShowAd");
    EXPECT_EQ((*cached)[i], record) << i;
  }
}

TEST_F(FeedsEndToEndTest, ASwipeToTheJokeTabLoadsItAndASecondTapRefreshesItWithItsCount) {
  launch();
  ASSERT_TRUE(runUntil([&] { return !feed(0)->dataArray().empty(); }));
  TouchDriver driver(*window);
  const kit::Point middle{300, 350};
  for (int i = 0; i < 3; ++i) {
    driver.drag(middle, {-250, 0}, 0.2);
    settle(0.6);
  }
  EXPECT_EQ(root->containerVC()->currentIndex(), 3);
  auto jokes = feed(3);
  ASSERT_TRUE(runUntil([&] { return !jokes->dataArray().empty(); }));
  EXPECT_EQ(jokes->dataArray().size(), 10u);
  // A first refresh on this device: the plain count text of its own count.
  EXPECT_EQ(headerText(*jokes), "更新10条内容");
  const auto before = ids(*jokes);
  settle(2);

  publish("paragraph", {{{"text", "新段子一"}}, {{"text", "新段子二"}}});
  tapTab(3);
  ASSERT_TRUE(runUntil([&] { return jokes->dataArray().size() == 12; }));
  settle(0.1);
  EXPECT_EQ(headerText(*jokes), "更新2条内容");
  const auto after = ids(*jokes);
  EXPECT_EQ(std::vector<long long>(after.begin() + 2, after.end()), before);
  settle(2);
  tapTab(3);
  ASSERT_TRUE(runUntil([&] { return headerText(*jokes) == "已更新至最新内容"; }));
}

TEST_F(FeedsEndToEndTest, AVideoRefreshPutsNewItemsOnTopInReverseAndPagesAskForPageTwoFirst) {
  launch();
  tapTab(1);
  auto videos = feed(1);
  ASSERT_TRUE(runUntil([&] { return videos->dataArray().size() == 10; }));
  const auto first = ids(*videos);
  settle(2);
  publish("video", {{{"title", "a"}}, {{"title", "b"}}, {{"title", "c"}}});
  pull(*videos);
  ASSERT_TRUE(runUntil([&] { return videos->dataArray().size() == 13; }));
  std::vector<std::string> top;
  for (size_t i = 0; i < 3; ++i)
    top.push_back(kit::stringValue(videos->dataArray().at(i), "Vide_Title"));
  EXPECT_EQ(top, (std::vector<std::string>{"c", "b", "a"}));
  const auto merged = ids(*videos);
  EXPECT_EQ(std::vector<long long>(merged.begin() + 3, merged.end()), first);
  // A pull on a list refreshed before shows the stored server count: none asked for yet.
  EXPECT_EQ(headerText(*videos), "已更新至最新内容");
  // The banner rows are the rows' own, not the records': the old fifth record now stands
  // eighth and lost its flag.
  for (size_t row = 0; row < videos->dataArray().size(); ++row) {
    EXPECT_EQ(kit::intValue(videos->dataArray().at(row), "isShowAd"), (row + 1) % 5 == 0 ? 1 : 0)
        << row;
  }
  EXPECT_EQ(kit::integerValue(videos->dataArray().at(7), "Vide_ID"), first[4]);

  // Scrolling to the end asks for page 2.
  TouchDriver driver(*window);
  for (int i = 0; i < 12 && requestsTo("/video").size() < 3; ++i) {
    driver.drag({187, 500}, {0, -400}, 0.3);
    settle(0.5);
  }
  const auto sent = requestsTo("/video");
  ASSERT_GE(sent.size(), 3u);
  EXPECT_NE(sent[2].dump().find("pid=2"), std::string::npos) << sent[2].dump();
  ASSERT_TRUE(runUntil([&] { return videos->dataArray().size() > 13; }));
  EXPECT_EQ(videos->pageIndex(), 3);
}

TEST_F(FeedsEndToEndTest, TheRecommendListPagesByExcludedIdsUntilItHoldsMoreThanNinetyNine) {
  launch();
  auto recommend = feed(0);
  ASSERT_TRUE(runUntil([&] { return recommend->dataArray().size() == 10; }));
  settle(2);
  TouchDriver driver(*window);
  auto pagedByNumber = [&] {
    for (const kit::Json& entry : requestsTo("/home")) {
      if (entry.dump().find("pid=11") != std::string::npos) return true;
    }
    return false;
  };
  for (int i = 0; i < 80 && !pagedByNumber(); ++i) {
    const size_t held = recommend->dataArray().size();
    driver.drag({187, 560}, {0, -450}, 0.1, {0, -6000});
    runUntil([&] { return recommend->dataArray().size() > held; }, 2);
  }
  ASSERT_TRUE(pagedByNumber());
  const auto sent = requestsTo("/home");
  // Ten at a time by excluded ids up to 100 held, then page 11 by number.
  size_t byIds = 0;
  for (const kit::Json& entry : sent)
    byIds += entry.dump().find("notinids") != std::string::npos ? 1 : 0;
  EXPECT_EQ(byIds, 10u);
  ASSERT_TRUE(runUntil([&] { return recommend->pageIndex() == 12; }));
  EXPECT_GT(recommend->dataArray().size(), 100u);
  // Page numbers leave the cache file as the last excluded-ids load wrote it: 100 records.
  EXPECT_EQ(kit::plist::readFromFile(getCachePath("recommend", ".txt"))->size(), 100u);
}

TEST_F(FeedsEndToEndTest,
       AChannelsFirstRefreshShowsTheServersCountSinceTheLastRefreshOfAnEarlierRun) {
  kit::UserDefaults::standard().setString("imageupdatetime", "2000-01-01 00:00:00");
  launch();
  tapTab(2);
  auto pictures = feed(2);
  // The refresh shows the count that had come when it was sent (0.6 s of the clock after the
  // tap): the count's answer is let in before the clock goes on, as a phone's network answers
  // well within that time.
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return pictures->homeUpdateCount() != 0; }, 30));
  ASSERT_TRUE(runUntil([&] { return !pictures->dataArray().empty(); }));
  EXPECT_EQ(requestsTo("/Info/GetUpdateCount").size(), 1u);
  // Every picture of the server is newer than that.
  EXPECT_EQ(headerText(*pictures), "更新40条内容");
}

TEST_F(FeedsEndToEndTest, FailedRefreshesCloseTheHeaderAndLeaveTheListAsItWas) {
  auto articles = openArticles();
  ASSERT_FALSE(HasFailure());
  const auto before = ids(*articles);
  const std::string time = kit::UserDefaults::standard().stringForKey("articleupdatetime");
  struct Case {
    const char* name;
    kit::Json fault;
    const char* text;
  };
  const Case cases[] = {
      {"not JSON", {{"action", "notJson"}, {"path", "/article"}, {"times", 1}}, ""},
      // The HTTP client tries again on a kept-alive connection that was dropped; the rule is
      // cleared after the case.
      {"closed", {{"action", "close"}, {"path", "/article"}, {"times", 10}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    publish("article", {{{"title", std::string("新文章 ") + c.name}, {"body", "<p>正文</p>"}}});
    control("/__control", c.fault);
    tapTab(4);
    settle(0.1);
    ASSERT_TRUE(articles->isTapRefresh());
    // A failed tap refresh is over too: the flag is down and the header closed.
    ASSERT_TRUE(runUntil([&] { return !articles->isTapRefresh(); }));
    EXPECT_EQ(headerText(*articles), c.text);
    EXPECT_EQ(ids(*articles), before);
    EXPECT_EQ(kit::UserDefaults::standard().stringForKey("articleupdatetime"), time);
    control("/__control", {{"action", "clear"}, {"path", "/article"}});
    settle(2);
  }
  // A host that cannot be reached.
  const int port = closedPort();
  MirthlyManager::setApiHost("http://127.0.0.1:" + std::to_string(port));
  pull(*articles);
  ASSERT_TRUE(runUntil([&] { return headerText(*articles) == " >_< 连不上主机"; }));
  EXPECT_EQ(ids(*articles), before);
  // Back to the server: the next refresh brings both.
  MirthlyManager::setApiHost(server.baseUrl());
  settle(2);
  pull(*articles);
  ASSERT_TRUE(runUntil([&] { return articles->dataArray().size() == 17; }));
}

TEST_F(FeedsEndToEndTest, AListAnswerIsUsedWhateverItsStatusAndOneWithoutAListIsEmpty) {
  auto articles = openArticles();
  ASSERT_FALSE(HasFailure());
  const auto before = ids(*articles);

  // A busy server that still sends its rows: {"Status":"n","Info":"busy","List":[...]}.
  publish("article", {{{"title", "忙时文章"}, {"body", "<p>正文</p>"}}});
  control(
      "/__control",
      {{"action", "status"}, {"path", "/article"}, {"info", "busy"}, {"keep", true}, {"times", 1}});
  tapTab(4);
  ASSERT_TRUE(runUntil([&] { return articles->dataArray().size() == 16; }));
  settle(0.1);
  EXPECT_EQ(headerText(*articles), "更新1条内容");
  const auto after = ids(*articles);
  EXPECT_EQ(std::vector<long long>(after.begin() + 1, after.end()), before);
  EXPECT_EQ(kit::describe(articles->dataArray().at(0), "Arti_Title"), "忙时文章");
  EXPECT_EQ(articles->tableView()->numberOfRowsInSection(0), 16);
  settle(2);

  // "n" without a "List": an empty list, and a refresh like any other.
  kit::UserDefaults::standard().setString("articleupdatetime", "2000-01-01 00:00:00");
  control("/__control", {{"action", "status"}, {"path", "/article"}, {"times", 1}});
  tapTab(4);
  ASSERT_TRUE(runUntil([&] { return headerText(*articles) == "已更新至最新内容"; }));
  EXPECT_EQ(articles->dataArray().size(), 16u);
  EXPECT_NE(kit::UserDefaults::standard().stringForKey("articleupdatetime"), "2000-01-01 00:00:00");
}

TEST_F(FeedsEndToEndTest, ATagOnARowOpensItsTagPageWhichAppendsWhatItLacksOnEveryReturn) {
  launch();
  auto recommend = feed(0);
  ASSERT_TRUE(runUntil([&] { return !recommend->dataArray().empty(); }));
  settle(1);
  // The first tag button among the visible rows.
  std::shared_ptr<kit::Button> tagButton;
  for (const auto& cell : recommend->tableView()->visibleCells()) {
    if (tagButton) break;
    tagButton = cell->findDescendant<kit::Button>([&](const kit::Button& b) {
      return !b.currentTitle().empty() && window->hitTest(TouchDriver::centerOf(b)).get() == &b;
    });
  }
  ASSERT_TRUE(tagButton) << "no tag in view";
  const std::string tagTitle = tagButton->currentTitle();
  TouchDriver driver(*window);
  driver.tap(*tagButton);
  settle(1);

  auto page = std::dynamic_pointer_cast<TagViewController>(nav->topViewController());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->title(), tagTitle);
  EXPECT_EQ(nav->navigationBar()->titleLabel()->text(), tagTitle);
  ASSERT_TRUE(runUntil([&] { return !page->dataArray().empty(); }));
  const auto tagRequests = requestsTo("/Tag");
  ASSERT_EQ(tagRequests.size(), 1u);
  const kit::Json& form = tagRequests[0]["form"];
  EXPECT_EQ(form.value("pid", ""), "0");
  EXPECT_EQ(form.value("psize", ""), "0");
  EXPECT_EQ(form.value("notinids", "?"), "");
  const std::string tagId = form.value("tagid", "");
  ASSERT_FALSE(tagId.empty());
  const auto first = ids(*page);
  settle(2);

  // Another tag page over it, then back: the first page refreshes and appends what is new.
  publish("paragraph", {{{"text", "新作"}, {"tags", {std::stoi(tagId)}}}});
  auto second = std::make_shared<TagViewController>(tagId == "2" ? "3" : "2", "另一个标签");
  nav->pushViewController(second, false);
  settle(1);
  driver.tap(*std::dynamic_pointer_cast<kit::View>(
      second->navigationItem()->leftBarButtonItems().back()->customView()));
  settle(1);
  EXPECT_EQ(nav->topViewController(), page);
  ASSERT_TRUE(runUntil([&] { return page->dataArray().size() == first.size() + 1; }));
  const auto after = ids(*page);
  EXPECT_EQ(std::vector<long long>(after.begin(), after.begin() + static_cast<long>(first.size())),
            first);
  EXPECT_EQ(headerText(*page), "更新1条内容");
}

}  // namespace
}  // namespace mirthly
