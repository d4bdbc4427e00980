// A list's loading without any screen: what a refresh and each kind of page ask for, what they
// bring into the list and tell the screen, and the list cache file, on the fake network.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "FeedTestSupport.h"
#include "common/StringExtension.h"
#include "feeds/FeedLoader.h"
#include "kit/foundation/PropertyList.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/HttpError.h"

namespace mirthly::feedtest {
namespace {

using Ids = std::vector<int>;

class FeedLoaderTest : public ::testing::Test {
 protected:
  void make(FeedKind kind) {
    kind_ = kind;
    loader = std::make_unique<FeedLoader>(FeedScreenConfig::of(kind), [] { return "7"; });
    loader->setCallbacks({[this](const FeedLoader::Refresh& r) { refreshes.push_back(r); },
                          [this](int code) { failures.push_back(code); },
                          [this](const FeedLoader::Page& p) { pages.push_back(p); },
                          [this](int code) { failures.push_back(code); }});
  }
  const std::string& path() const { return FeedScreenConfig::of(kind_).listPath; }
  void refreshWith(const Ids& ids) {
    net.respondOnce("POST", path(), body(answer(records(kind_, ids)).dump()));
    loader->requestData();
    home.advance(0);
  }
  Ids ids() const {
    Ids out;
    for (const auto& r : loader->list().records()) out.push_back(kit::intValue(r, idKeyOf(kind_)));
    return out;
  }

  kit::testing::TestHome home;
  kit::testing::FakeTransport net;
  std::unique_ptr<FeedLoader> loader;
  std::vector<FeedLoader::Refresh> refreshes;
  std::vector<FeedLoader::Page> pages;
  std::vector<int> failures;
  FeedKind kind_ = FeedKind::Video;
};

TEST_F(FeedLoaderTest, AFirstRefreshFillsTheListWritesTheCacheAndStoresItsTime) {
  make(FeedKind::Video);
  refreshWith({1, 2, 2, 3});
  ASSERT_EQ(refreshes.size(), 1u);
  EXPECT_TRUE(refreshes[0].firstLoad);
  EXPECT_FALSE(refreshes[0].keyExisted);
  // A first load takes the answer as it is, duplicates included.
  EXPECT_EQ(refreshes[0].newItems, 4);
  EXPECT_EQ(ids(), (Ids{1, 2, 2, 3}));
  EXPECT_TRUE(kit::UserDefaults::standard().objectForKey("videoupdatetime").has_value());
  const auto cached = kit::plist::readFromFile(getCachePath("video", ".txt"));
  ASSERT_TRUE(cached);
  EXPECT_EQ(*cached, loader->list().toJson());

  refreshWith({4, 1});
  ASSERT_EQ(refreshes.size(), 2u);
  EXPECT_FALSE(refreshes[1].firstLoad);
  EXPECT_TRUE(refreshes[1].keyExisted);
  EXPECT_EQ(refreshes[1].newItems, 1);
  EXPECT_EQ(ids(), (Ids{4, 1, 2, 2, 3}));
  EXPECT_EQ(kit::plist::readFromFile(getCachePath("video", ".txt"))->size(), 5u);
}

TEST_F(FeedLoaderTest, NumberedPagesAdvanceOnRecordsAndAskForTheSamePageAfterAnEmptyOrFailedOne) {
  make(FeedKind::Video);
  refreshWith({1, 2});
  net.clearRequests();
  net.respondOnce("POST", "/video?pid=2", body(answer(records(kind_, {3, 1})).dump()));
  EXPECT_TRUE(loader->loadMoreData());
  // A second ask while the first is out sends nothing.
  EXPECT_FALSE(loader->loadMoreData());
  home.advance(0);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].added, 1);
  EXPECT_FALSE(pages[0].endOfList);
  EXPECT_EQ(ids(), (Ids{1, 2, 3}));
  EXPECT_EQ(loader->pageIndex(), 3);

  // The same page again: nothing new, and the number still moves on.
  net.respondOnce("POST", "/video?pid=3", body(answer(records(kind_, {1, 2})).dump()));
  loader->loadMoreData();
  home.advance(0);
  EXPECT_EQ(pages.back().added, 0);
  EXPECT_EQ(loader->pageIndex(), 4);

  net.respondOnce("POST", "/video?pid=4", body(answer(kit::Json::array()).dump()));
  loader->loadMoreData();
  home.advance(0);
  EXPECT_TRUE(pages.back().endOfList);
  EXPECT_EQ(loader->pageIndex(), 4);

  net.fail("POST", "/video?pid=4", kit::URLError::NotConnectedToInternet);
  loader->loadMoreData();
  home.advance(0);
  EXPECT_EQ(failures, (std::vector<int>{kit::URLError::NotConnectedToInternet}));
  EXPECT_FALSE(loader->pageInFlight());
  EXPECT_EQ(loader->pageIndex(), 4);
  EXPECT_EQ(ids(), (Ids{1, 2, 3}));

  const auto sent = net.requestsTo("/video");
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[3].query, "pid=4");
}

TEST_F(FeedLoaderTest, AFailedRefreshChangesNeitherTheListNorTheCacheNorTheTime) {
  make(FeedKind::Video);
  refreshWith({1, 2});
  const auto cacheBefore = kit::plist::readFromFile(getCachePath("video", ".txt"));
  const std::string timeBefore = kit::UserDefaults::standard().stringForKey("videoupdatetime");
  for (auto answerOf :
       {+[] { return body("null"); }, +[] { return body("<html>", 0, "text/html"); }}) {
    net.respondOnce("POST", path(), answerOf());
    loader->requestData();
    home.advance(0);
  }
  net.fail("POST", path(), kit::URLError::TimedOut);
  loader->requestData();
  home.advance(0);
  // A body that is no JSON object fails as unreadable.
  EXPECT_EQ(failures, (std::vector<int>{kit::kJsonReadingErrorCode, kit::kJsonReadingErrorCode,
                                        kit::URLError::TimedOut}));
  EXPECT_EQ(refreshes.size(), 1u);
  EXPECT_EQ(ids(), (Ids{1, 2}));
  EXPECT_EQ(kit::plist::readFromFile(getCachePath("video", ".txt")), cacheBefore);
  EXPECT_EQ(kit::UserDefaults::standard().stringForKey("videoupdatetime"), timeBefore);
}

TEST_F(FeedLoaderTest, TheRecommendListPagesByExcludedIdsAndTheTagPageByItsTag) {
  make(FeedKind::Recommend);
  refreshWith({1, 2});
  net.clearRequests();
  net.respondOnce("POST", "/home", body(answer(records(kind_, {3})).dump()));
  loader->loadMoreData();
  home.advance(0);
  auto sent = net.lastRequest("/home");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->formValue("notinids"), "1:1,2:1");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(pages[0].byExcludedIds);
  EXPECT_EQ(pages[0].added, 1);
  // Paging by excluded ids rewrites the cache file.
  EXPECT_EQ(kit::plist::readFromFile(getCachePath("recommend", ".txt"))->size(), 3u);

  make(FeedKind::Tag);
  refreshWith({4, 5});
  sent = net.lastRequest("/Tag");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->formValue("tagid"), "7");
  EXPECT_EQ(sent->formValue("pid"), "0");
  net.respondOnce("POST", "/Tag", body(answer(records(kind_, {6})).dump()));
  loader->loadMoreData();
  home.advance(0);
  sent = net.lastRequest("/Tag");
  EXPECT_EQ(sent->formValue("pid"), "1");
  EXPECT_EQ(sent->formValue("psize"), "2");
  EXPECT_EQ(sent->formValue("notinids"), "4:1,5:1");
  EXPECT_EQ(ids(), (Ids{4, 5, 6}));
}

// Ids from `first` on, `count` of them.
Ids run(int first, int count) {
  Ids out(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) out[static_cast<size_t>(i)] = first + i;
  return out;
}

// However many records the answers bring, a list, its cache file and the ids its pages send back
// hold at most the list's budget: a refresh at the top keeps the newest, a page past it adds none.
TEST_F(FeedLoaderTest, AListHoldsAtMostItsBudgetOfRecordsWhateverTheAnswersBring) {
  const int most = static_cast<int>(FeedList::kMaxRecords);
  make(FeedKind::Recommend);
  refreshWith(run(1, most + 1000));
  ASSERT_EQ(refreshes.size(), 1u);
  EXPECT_EQ(refreshes[0].newItems, most);
  EXPECT_EQ(ids(), run(1, most));
  EXPECT_EQ(kit::plist::readFromFile(getCachePath("recommend", ".txt"))->size(),
            FeedList::kMaxRecords);

  // Newer records at the top push the oldest out of the end.
  refreshWith(run(100001, 10));
  ASSERT_EQ(refreshes.size(), 2u);
  EXPECT_EQ(refreshes[1].newItems, 10);
  ASSERT_EQ(loader->list().size(), FeedList::kMaxRecords);
  EXPECT_EQ(ids().front(), 100010);
  EXPECT_EQ(ids().back(), most - 10);
  EXPECT_FALSE(loader->list().holds(most)) << "what went is no longer held";
  EXPECT_TRUE(loader->list().holds(most - 10));

  // A page of a full list adds nothing, and asks with a bounded list of the ids it holds.
  net.clearRequests();
  net.respondOnce("POST", "/home", body(answer(records(kind_, run(200001, 10))).dump()));
  loader->loadMoreData();
  home.advance(0);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].added, 0);
  EXPECT_EQ(loader->list().size(), FeedList::kMaxRecords);
  EXPECT_LE(loader->list().idArray().size(), FeedList::kMaxRecords);
  auto sent = net.lastRequest("/home");
  ASSERT_TRUE(sent);
  EXPECT_LT(sent->formValue("notinids").value_or("").size(), FeedList::kMaxRecords * 16);

  // A list paged at its end (the tag page) stops when full.
  make(FeedKind::Tag);
  refreshWith(run(1, most - 5));
  net.respondOnce("POST", "/Tag", body(answer(records(kind_, run(300001, 10))).dump()));
  loader->loadMoreData();
  home.advance(0);
  EXPECT_EQ(loader->list().size(), FeedList::kMaxRecords);
  EXPECT_EQ(ids().back(), 300005);
}

TEST_F(FeedLoaderTest, TheStoredCountIsTakenOnceUnlessAnAnswerSinceChangedIt) {
  make(FeedKind::Video);
  net.respondOnce("POST", "/Info/GetUpdateCount",
                  body(kit::Json({{"Status", "y"}, {"Count", 4}}).dump()));
  loader->getUpdateCount();
  home.advance(0);
  EXPECT_EQ(loader->homeUpdateCount(), 4);
  EXPECT_EQ(loader->takeUpdateCount(4), 4);
  EXPECT_EQ(loader->homeUpdateCount(), 0);

  net.respondOnce("POST", "/Info/GetUpdateCount",
                  body(kit::Json({{"Status", "y"}, {"Count", 6}}).dump()));
  loader->getUpdateCount();
  home.advance(0);
  EXPECT_EQ(loader->takeUpdateCount(0), 0);
  EXPECT_EQ(loader->homeUpdateCount(), 6);
}

TEST_F(FeedLoaderTest, AnswersStillOnTheirWayWhenTheLoaderGoesReachNothing) {
  make(FeedKind::Video);
  net.respondOnce("POST", path(), body(answer(records(kind_, {1})).dump(), 1));
  loader->requestData();
  loader.reset();
  home.advance(2);
  EXPECT_TRUE(refreshes.empty());
  EXPECT_TRUE(failures.empty());
}

}  // namespace
}  // namespace mirthly::feedtest
