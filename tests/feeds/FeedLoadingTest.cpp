// How a list screen fills its list: the refresh and its merge by id, the closing texts, pages,
// the update count, the list cache file, and what a failure leaves as it was.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "FeedTestSupport.h"
#include "common/StringExtension.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/PropertyList.h"
#include "kit/media/ImageCache.h"
#include "kit/net/HttpClient.h"

namespace mirthly::feedtest {
namespace {

using Ids = std::vector<int>;

// The identity of a record is the leading integer of its id value: 7 and "7" give 7, "7abc" stops
// at the first non-digit and gives 7, 7.9 is truncated to 7, and a null or missing id gives 0.
TEST(FeedListTest, IdentityIsTheIntegerValueOfTheIdKey) {
  FeedList list("id", true);
  struct Case {
    kit::Json record;
    long long id;
  };
  const Case cases[] = {{{{"id", 7}}, 7},  {{{"id", "7"}}, 7},       {{{"id", "7abc"}}, 7},
                        {{{"id", ""}}, 0}, {kit::Json::object(), 0}, {{{"id", nullptr}}, 0},
                        {{{"id", 7.9}}, 7}};
  // Each failure prints the record that produced it, since every case runs in one loop.
  for (const Case& c : cases) EXPECT_EQ(list.identity(c.record), c.id) << c.record.dump();
}

// convert turns a top-level null into 0 but leaves nulls inside nested arrays and objects as they
// came, and yields nothing for an element that is not an object.
TEST(FeedListTest, RecordsKeepNestedValuesAndReadTopLevelNullsAsZero) {
  const kit::Record record =
      FeedList::convert({{"id", 1}, {"title", nullptr}, {"propTagList", {{{"Tag_ID", nullptr}}}}});
  ASSERT_TRUE(record);
  EXPECT_EQ((*record)["title"], 0);
  EXPECT_TRUE((*record)["propTagList"][0]["Tag_ID"].is_null());
  // Elements that are not records cannot be rows.
  EXPECT_FALSE(FeedList::convert("text"));
  FeedList list("id", true);
  // Of the three elements only the object becomes a row, so firstLoad counts 1; the number and the
  // null are dropped without failing the load.
  EXPECT_EQ(list.firstLoad({1, {{"id", 2}, {"type", 3}}, nullptr}), 1);
}

// firstLoad counts both copies of id 1, while merge and appendPage each add one of their two
// copies, giving 2 + 1 + 1 = 4 rows.
TEST(FeedListTest, DuplicatesSurviveAFirstLoadButNotAMergeOrAPage) {
  FeedList list("id", true);
  const kit::Json twice = {{{"id", 1}, {"type", "1"}}, {{"id", 1}, {"type", "1"}}};
  EXPECT_EQ(list.firstLoad(twice), 2);
  EXPECT_EQ(list.merge({{{"id", 5}, {"type", "2"}}, {{"id", 5}, {"type", "2"}}}, true), 1);
  EXPECT_EQ(list.appendPage({{{"id", 6}, {"type", "3"}}, {{"id", 6}, {"type", "3"}}}, true), 1);
  EXPECT_EQ(list.size(), 4u);
  // The excluded ids are id:type pairs in the order they were recorded, with the first load's
  // duplicate included; the string type "2" appears as 2.
  EXPECT_EQ(list.notinids(), "1:1,1:1,5:2,6:3");
  // Records without an id all count as 0: only the first of them enters by a merge.
  FeedList plain("Vide_ID", false);
  plain.firstLoad({{{"Vide_ID", 1}}});
  // Every record here has identity 0 and none matches the held 1, so the first of them enters and
  // the other two count as its duplicates.
  EXPECT_EQ(plain.merge({{{"x", 1}}, {{"y", 2}}, {{"Vide_ID", "abc"}}}, true), 1);
  // This list was built with false, and it notes no excluded ids even after rows were added.
  EXPECT_EQ(plain.notinids(), "");
}

TEST(FeedListTest, PastTheBoundTheOldestRecordedIdsGoFirst) {
  // A full list of ids 1 to the bound, then ten newer ones at the top: the ids a page sends back
  // drop the ten recorded first and keep the ten just recorded.
  FeedList list("id", true);
  const auto most = static_cast<int>(FeedList::kMaxRecords);
  auto records = [](int first, int count) {
    kit::Json out = kit::Json::array();
    for (int id = first; id < first + count; ++id) out.push_back({{"id", id}, {"type", 1}});
    return out;
  };
  // The load must reach exactly the bound, or the number of ids dropped below would not be ten.
  ASSERT_EQ(list.firstLoad(records(1, most)), most);
  ASSERT_EQ(list.merge(records(most + 1, 10), true), 10);
  ASSERT_EQ(list.idArray().size(), FeedList::kMaxRecords);
  ASSERT_EQ(list.typeArray().size(), FeedList::kMaxRecords);
  // With ids 1 to N recorded and then N+1 to N+10, the ten recorded first are dropped: 11 leads
  // and N+10 ends, both held as strings.
  EXPECT_EQ(list.idArray().front(), "11");
  EXPECT_EQ(list.idArray().back(), std::to_string(most + 10));
  EXPECT_EQ(list.notinids().substr(0, 9), "11:1,12:1");
}

// Known ids are skipped and the unknown 1, 2 and 3 are added one at a time, so at the top they end
// up as 3, 2, 1 above 10 and 11, while the tag page appends them after 10 and 11 in the order
// received.
TEST_F(FeedScreenTest, ARefreshPutsUnknownRecordsAtTheTopInReverseOrTheTagPageAtTheEnd) {
  struct Case {
    FeedKind kind;
    Ids expected;
  };
  for (const Case& c :
       {Case{FeedKind::Video, {3, 2, 1, 10, 11}}, Case{FeedKind::Recommend, {3, 2, 1, 10, 11}},
        Case{FeedKind::Tag, {10, 11, 1, 2, 3}}}) {
    SCOPED_TRACE(FeedScreenConfig::of(c.kind).listPath);
    make(c.kind);
    refreshWith(records(c.kind, {10, 11}));
    EXPECT_EQ(ids(), (Ids{10, 11}));
    settle();
    refreshWith(records(c.kind, {1, 10, 2, 3}));
    EXPECT_EQ(ids(), c.expected);
    settle();
  }
}

// Worked through the rows: without the update-time key the text carries the number of new records,
// 0 included; with it, a pull on the video tab and a tap on the recommend tab show the stored
// count instead (5 where 2 or 0 arrived, the text without a number where the count is 0), and
// every other case shows the text without a number. The tag page has no key and shows 3 for three
// records but the text without a number for none.
TEST_F(FeedScreenTest, TheRefreshClosesWithTheTextOfItsScreenFlagAndStoredCount) {
  struct Case {
    FeedKind kind;
    bool tap;
    bool keyExisted;
    int serverCount;
    int newRecords;
    const char* text;
  };
  const Case cases[] = {
      {FeedKind::Video, true, false, 5, 2, "更新2条内容"},
      {FeedKind::Video, true, true, 5, 0, "已更新至最新内容"},
      {FeedKind::Video, false, true, 5, 2, "更新5条内容"},
      {FeedKind::Video, false, true, 0, 2, "已更新至最新内容"},
      {FeedKind::Video, false, false, 5, 0, "更新0条内容"},
      {FeedKind::Article, false, false, 5, 3, "更新3条内容"},
      {FeedKind::Recommend, true, true, 5, 2, "更新5条内容"},
      {FeedKind::Recommend, true, false, 5, 0, "更新0条内容"},
      {FeedKind::Recommend, false, true, 5, 0, "已更新至最新内容"},
      {FeedKind::Recommend, false, false, 5, 2, "更新2条内容"},
      {FeedKind::Tag, false, false, 0, 0, "已更新至最新内容"},
      {FeedKind::Tag, false, false, 0, 3, "更新3条内容"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << FeedScreenConfig::of(c.kind).listPath << " tap " << c.tap
                                      << " key " << c.keyExisted << " count " << c.serverCount);
    kit::testing::TestHome caseHome;
    make(c.kind);
    const std::string key = FeedScreenConfig::of(c.kind).updateTimeKey;
    if (c.keyExisted) kit::UserDefaults::standard().setString(key, "2026-01-01 08:00:00");
    // With a server count of 0 no count is fetched, so the stored count stays 0.
    if (c.serverCount > 0) {
      net.respondOnce("POST", "/Info/GetUpdateCount",
                      body(kit::Json({{"Status", "y"}, {"Count", c.serverCount}}).dump()));
      screen->getUpdateCount();
      caseHome.advance(0);
    }
    std::vector<int> fresh;
    for (int i = 1; i <= c.newRecords; ++i) fresh.push_back(i);
    net.respondOnce("POST", path(), body(answer(records(c.kind, fresh)).dump()));
    // The tap flag is set before the tap animation starts; the check below shows that the flag is
    // cleared once the refresh closes.
    if (c.tap) {
      screen->setIsTapRefresh(true);
      TableViewPullRefresh::startTapPullDownAnimate(table());
    } else {
      TableViewPullRefresh::startPullDownAnimate(table());
    }
    // Time first passes for the refresh to be sent, then a zero advance runs whatever has become
    // due.
    caseHome.advance(0.6);
    caseHome.advance(0);
    EXPECT_EQ(headerText(), c.text);
    EXPECT_FALSE(screen->isTapRefresh());
    // The tabs note the time of the refresh; the tag page has no such key.
    if (!key.empty()) {
      EXPECT_TRUE(kit::UserDefaults::standard().objectForKey(key).has_value());
    }
    EXPECT_TRUE(screen->isFinishLoad() || c.kind == FeedKind::Tag);
    window->setRootViewController(nullptr);
  }
}

TEST_F(FeedScreenTest, TheStoredCountShowsOnceAndACountArrivingAfterTheSendWaitsForTheNextRefresh) {
  make(FeedKind::Video);
  kit::UserDefaults::standard().setString("videoupdatetime", "2026-01-01 08:00:00");
  refreshWith(records(FeedKind::Video, {1}));
  settle();
  // The refresh is sent before the count arrives: it shows the count stored at its send.
  net.respondOnce("POST", path(), body(answer(records(FeedKind::Video, {2})).dump(), 1.0));
  net.respondOnce("POST", "/Info/GetUpdateCount",
                  body(kit::Json({{"Status", "y"}, {"Count", 4}}).dump(), 0.7));
  // Timeline: the pull sends at 0.5 s, the count is asked for then and lands at 1.2 s, and the
  // refresh answer lands at 1.5 s; by then the count is 4, yet the header uses the 0 that was
  // stored when the refresh was sent.
  TableViewPullRefresh::startPullDownAnimate(table());
  home.advance(0.5);  // the refresh is sent
  screen->getUpdateCount();
  home.advance(1.2);
  EXPECT_EQ(headerText(), "已更新至最新内容");
  EXPECT_EQ(screen->homeUpdateCount(), 4);
  settle();
  refreshWith(records(FeedKind::Video, {2}));
  // The next refresh shows the 4 held over, and that use spends the count.
  EXPECT_EQ(headerText(), "更新4条内容");
  settle();
  // Shown once: the next pull says what is true.
  refreshWith(records(FeedKind::Video, {2}));
  EXPECT_EQ(headerText(), "已更新至最新内容");
}

// A count sent as the string "6" is read as 6; an answer with status "n" and count 9, and a
// timeout, both leave it at 6.
TEST_F(FeedScreenTest, UpdateCountAnswersOtherThanYesLeaveTheStoredCount) {
  make(FeedKind::Image);
  kit::UserDefaults::standard().setString("imageupdatetime", "2026-01-01 08:00:00");
  net.respondOnce("POST", "/Info/GetUpdateCount",
                  body(kit::Json({{"Status", "y"}, {"Count", "6"}}).dump()));
  screen->getUpdateCount();
  home.advance(0);
  EXPECT_EQ(screen->homeUpdateCount(), 6);
  const auto sent = net.lastRequest("/Info/GetUpdateCount");
  ASSERT_TRUE(sent);
  // The count request carries the stored update time, type "1" for the image tab, the date string
  // as key and a User-Agent header.
  EXPECT_EQ(sent->formValue("lasttime"), "2026-01-01 08:00:00");
  EXPECT_EQ(sent->formValue("type"), "1");
  EXPECT_EQ(sent->formValue("key"), MirthlyManager::dateString());
  EXPECT_FALSE(sent->header("User-Agent").empty());
  net.respondOnce("POST", "/Info/GetUpdateCount",
                  body(kit::Json({{"Status", "n"}, {"Count", 9}}).dump()));
  screen->getUpdateCount();
  home.advance(0);
  net.fail("POST", "/Info/GetUpdateCount", kit::URLError::TimedOut);
  screen->getUpdateCount();
  home.advance(0);
  EXPECT_EQ(screen->homeUpdateCount(), 6);
}

// For each failure the list, the cache file's bytes and the update time must match what the
// earlier good refresh left; only the header text and the tap flag change.
TEST_F(FeedScreenTest, AFailedRefreshClosesTheHeaderAndChangesNothingElse) {
  struct Case {
    const char* name;
    kit::testing::FakeTransport::Answer answer;
    const char* text;
  };
  auto failing = [](int code) {
    kit::testing::FakeTransport::Answer a;
    a.errorCode = code;
    return a;
  };
  const Case cases[] = {
      {"timeout", failing(kit::URLError::TimedOut), " >_< 请求超时"},
      {"offline", failing(kit::URLError::NotConnectedToInternet), " >_< 网络连接失败"},
      {"no host", failing(kit::URLError::CannotConnectToHost), " >_< 连不上主机"},
      {"other code", failing(kit::URLError::BadServerResponse), ""},
      {"not JSON", body("<html>oops</html>", 0, "text/html"), ""},
      {"no answer", body("null"), ""},
      // Far under the answer cap, far beyond any stack: refused as unreadable.
      {"a record nested 400,000 deep",
       body(R"({"Status":"y","List":[{"Vide_ID":9,"Vide_Title":)" + std::string(400000, '[') +
            std::string(400000, ']') + "}]}"),
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::testing::TestHome caseHome;
    make(FeedKind::Video);
    // A good refresh first writes the cache file and the update time that the failure must leave
    // untouched.
    net.respondOnce("POST", path(), body(answer(records(FeedKind::Video, {1, 2})).dump()));
    TableViewPullRefresh::startPullDownAnimate(table());
    caseHome.advance(0.6);
    caseHome.advance(2);
    const auto cacheFile = getCachePath("video", ".txt");
    const auto cacheBefore = kit::files::readBytes(cacheFile);
    ASSERT_TRUE(cacheBefore);
    const std::string timeBefore = kit::UserDefaults::standard().stringForKey("videoupdatetime");

    net.respondOnce("POST", path(), c.answer);
    screen->setIsTapRefresh(true);
    TableViewPullRefresh::startTapPullDownAnimate(table());
    caseHome.advance(0.3);
    caseHome.advance(0);
    // The known connection errors get their own text; any other error code and every unreadable
    // body close the header with an empty text.
    EXPECT_EQ(headerText(), c.text);
    EXPECT_FALSE(screen->isTapRefresh());
    EXPECT_EQ(ids(), (Ids{1, 2}));
    EXPECT_EQ(kit::files::readBytes(cacheFile), cacheBefore);
    EXPECT_EQ(kit::UserDefaults::standard().stringForKey("videoupdatetime"), timeBefore);
    // The header is free again: the next refresh runs.
    caseHome.advance(2);
    net.respondOnce("POST", path(), body(answer(records(FeedKind::Video, {3})).dump()));
    TableViewPullRefresh::startPullDownAnimate(table());
    caseHome.advance(0.6);
    caseHome.advance(0);
    EXPECT_EQ(ids(), (Ids{3, 1, 2}));
    window->setRootViewController(nullptr);
  }
}

// List answers are used whatever their "Status": a busy server may still send its rows, and an
// answer without "List" is an empty list.
TEST_F(FeedScreenTest, ListAnswersAreUsedWhateverTheirStatus) {
  make(FeedKind::Video);
  // Builds an answer with status "n"; a null list leaves the "List" key out entirely.
  const auto busy = [](const kit::Json& list) {
    kit::Json a = {{"Status", "n"}, {"Info", "busy"}};
    if (!list.is_null()) a["List"] = list;
    return body(a.dump());
  };
  net.respondOnce("POST", path(), busy(records(FeedKind::Video, {1, 2})));
  refresh();
  EXPECT_EQ(ids(), (Ids{1, 2}));
  EXPECT_EQ(headerText(), "更新2条内容");
  EXPECT_EQ(table().numberOfRowsInSection(0), 2);
  // The update time is stored even though the answer said "n".
  EXPECT_FALSE(kit::UserDefaults::standard().stringForKey("videoupdatetime").empty());
  settle();

  net.respondOnce("POST", "/video?pid=2", busy(records(FeedKind::Video, {3})));
  page();
  EXPECT_EQ(ids(), (Ids{1, 2, 3}));
  // A page with records moves the number on from 2 to 3.
  EXPECT_EQ(screen->pageIndex(), 3);
  net.respondOnce("POST", "/video?pid=3", busy(nullptr));
  page();
  EXPECT_EQ(footerText(), "暂无更多内容");
  // A page without "List" reads as empty: the end-of-list footer shows and the number stays at 3,
  // so the next page asks for 3 again.
  EXPECT_EQ(screen->pageIndex(), 3);

  // No "List" on a refresh: nothing new, closed with the count text like any refresh.
  kit::UserDefaults::standard().setString("videoupdatetime", "2000-01-01 00:00:00");
  net.respondOnce("POST", path(), busy(nullptr));
  refresh(/*tap=*/true);
  EXPECT_EQ(headerText(), "已更新至最新内容");
  EXPECT_EQ(ids(), (Ids{1, 2, 3}));
  // This refresh rewrites the update time as well, replacing the old value just set.
  EXPECT_NE(kit::UserDefaults::standard().stringForKey("videoupdatetime"), "2000-01-01 00:00:00");
}

// With 8 rows held, the first page asks for pid=2; 9 is new and 1 is a duplicate, so the list
// grows to 9 rows and the number becomes 3.
TEST_F(FeedScreenTest, PagesAskForTheNextNumberAndAnEmptyPageForTheSameAgain) {
  make(FeedKind::Video);
  refreshWith(records(FeedKind::Video, {1, 2, 3, 4, 5, 6, 7, 8}));
  net.clearRequests();
  net.respondOnce("POST", "/video?pid=2", body(answer(records(FeedKind::Video, {9, 1})).dump()));
  screen->loadMoreData();
  // The row prefetch and the footer at once: one request.
  screen->loadMoreData();
  home.advance(0);
  auto sent = net.requestsTo("/video");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].query, "pid=2");
  EXPECT_EQ(sent[0].timeoutInterval, 15);
  // Numbered pages on this tab carry their number in the query, a 15-second timeout and no form.
  EXPECT_TRUE(sent[0].form.empty());
  EXPECT_EQ(ids(), (Ids{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(screen->pageIndex(), 3);

  // An empty page, a lost connection and a null body each leave the number at 3, so every later
  // page asks for pid=3 again; the footer shows the end text, then the connection error text, then
  // nothing.
  net.respondOnce("POST", "/video?pid=3", body(answer(kit::Json::array()).dump()));
  page();
  EXPECT_EQ(footerText(), "暂无更多内容");
  EXPECT_EQ(screen->pageIndex(), 3);
  net.fail("POST", "/video?pid=3", kit::URLError::NotConnectedToInternet);
  page();
  EXPECT_EQ(footerText(), " >_< 网络连接失败");
  EXPECT_EQ(screen->pageIndex(), 3);
  net.respondOnce("POST", "/video?pid=3", body("null"));
  page();
  EXPECT_EQ(footerText(), "");
  sent = net.requestsTo("/video");
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[3].query, "pid=3");
  EXPECT_EQ(ids().size(), 9u);
}

// While the list holds 99 records, a page goes by excluded ids with no query; once that page
// brings it to 100, later pages go by number, starting at 11.
TEST_F(FeedScreenTest, TheRecommendListPagesByExcludedIdsUpToNinetyNineRecordsThenByNumber) {
  make(FeedKind::Recommend);
  std::vector<int> first;
  for (int i = 1; i <= 99; ++i) first.push_back(i);
  refreshWith(records(FeedKind::Recommend, first));
  net.clearRequests();
  net.respondOnce("POST", "/home", body(answer(records(FeedKind::Recommend, {100})).dump()));
  page();
  auto sent = net.lastRequest("/home");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->query, "");
  EXPECT_EQ(sent->timeoutInterval, 15);
  EXPECT_EQ(sent->formValue("notinids")->substr(0, 12), "1:1,2:1,3:1,");
  // The numbered page that follows sends this 11.
  EXPECT_EQ(screen->pageIndex(), 11);
  // The excluded-ids load writes the cache file.
  auto cached = kit::plist::readFromFile(getCachePath("recommend", ".txt"));
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->size(), 100u);

  net.respondOnce("POST", "/home?pid=11", body(answer(records(FeedKind::Recommend, {101})).dump()));
  page();
  sent = net.lastRequest("/home");
  EXPECT_EQ(sent->query, "pid=11");
  EXPECT_TRUE(sent->form.empty());
  // Numbered pages here use the client's default timeout, unlike the 15 seconds of the
  // excluded-ids page.
  EXPECT_EQ(sent->timeoutInterval, kit::HttpClient::kDefaultTimeoutInterval);
  EXPECT_EQ(screen->pageIndex(), 12);
  net.respondOnce("POST", "/home?pid=12", body(answer(records(FeedKind::Recommend, {102})).dump()));
  page();
  EXPECT_EQ(net.lastRequest("/home")->query, "pid=12");
  EXPECT_EQ(ids().size(), 102u);
  // The page-number load keeps no ids: a refresh excludes the 100 noted before.
  settle();
  refreshWith(kit::Json::array());
  const std::string notinids = *net.lastRequest("/home")->formValue("notinids");
  // 99 commas mean 100 pairs: ids 1 to 100, noted by the refresh and the excluded-ids page, and
  // neither 101 nor 102, which came by number.
  EXPECT_EQ(std::count(notinids.begin(), notinids.end(), ','), 99);
  EXPECT_EQ(notinids.substr(notinids.size() - 5), "100:1");
}

// The refresh sends page 0 with size 0 and no excluded ids; a page sends page 1, the 2 held
// records as psize and their id:type pairs, and the new record is noted once it arrives.
TEST_F(FeedScreenTest, TheTagPageSendsItsTagAndTheHeldCount) {
  make(FeedKind::Tag);
  refreshWith(records(FeedKind::Tag, {4, 5}));
  auto sent = net.lastRequest("/Tag");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->formValue("pid"), "0");
  EXPECT_EQ(sent->formValue("psize"), "0");
  EXPECT_EQ(sent->formValue("tagid"), "7");
  EXPECT_EQ(sent->formValue("notinids"), "");
  EXPECT_EQ(sent->timeoutInterval, 15);
  net.respondOnce("POST", "/Tag", body(answer(records(FeedKind::Tag, {6})).dump()));
  page();
  sent = net.lastRequest("/Tag");
  EXPECT_EQ(sent->formValue("pid"), "1");
  EXPECT_EQ(sent->formValue("psize"), "2");
  EXPECT_EQ(sent->formValue("notinids"), "4:1,5:1");
  EXPECT_EQ(sent->timeoutInterval, kit::HttpClient::kDefaultTimeoutInterval);
  EXPECT_EQ(screen->pageIndex(), 2);
  EXPECT_EQ(screen->dataArray().notinids(), "4:1,5:1,6:1");
}

// Top-level nulls reach the cache file as 0, and the file sits in the documents folder; a refresh
// whose records hold a nested null updates the list but leaves the earlier file as it was.
TEST_F(FeedScreenTest, TheCacheFileHoldsTheListAndANestedNullKeepsThePreviousOne) {
  make(FeedKind::Paragraph);
  kit::Json list = records(FeedKind::Paragraph, {1, 2});
  list[1]["Para_Content"] = nullptr;
  refreshWith(list);
  const auto file = getCachePath("paragraph", ".txt");
  auto cached = kit::plist::readFromFile(file);
  ASSERT_TRUE(cached);
  kit::Json expected = records(FeedKind::Paragraph, {1, 2});
  expected[1]["Para_Content"] = 0;
  EXPECT_EQ(*cached, expected);
  EXPECT_EQ(std::filesystem::path(file).parent_path(), kit::paths::documents());

  settle();
  kit::Json nested = records(FeedKind::Paragraph, {3});
  nested[0]["propTagList"] = kit::Json::array({{{"Tag_ID", nullptr}}});
  refreshWith(nested);
  EXPECT_EQ(ids(), (Ids{3, 1, 2}));
  // The new row is shown, yet the file still holds the two records from before.
  EXPECT_EQ(*kit::plist::readFromFile(file), expected);
}

// After a page, the image memory cache stays on only for the video list; it is switched back on at
// the end so this shared setting does not carry over into other tests.
TEST_F(FeedScreenTest, PageRequestsSwitchTheImageMemoryCacheOffExceptOnTheVideoList) {
  for (FeedKind kind : {FeedKind::Video, FeedKind::Image}) {
    kit::ImageCache::shared().setMemoryCacheEnabled(true);
    make(kind);
    refreshWith(records(kind, {1, 2, 3, 4, 5, 6, 7, 8}));
    page();
    EXPECT_EQ(kit::ImageCache::shared().isMemoryCacheEnabled(), kind == FeedKind::Video);
  }
  kit::ImageCache::shared().setMemoryCacheEnabled(true);
}

}  // namespace
}  // namespace mirthly::feedtest
