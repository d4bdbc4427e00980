// The list endpoints as the feeds page through them.

#include <set>

#include "ServerTestSupport.h"

namespace mirthly::server::testing {
namespace {

using ListEndpointsTest = DemoServerTest;

TEST_F(ListEndpointsTest, ParagraphAnswersTenJokesWithDotNetDatesNewestFirst) {
  const Json answer = api.post("/paragraph");
  EXPECT_EQ(answer.value("Status", ""), "y");
  const auto list = listOf(answer);
  ASSERT_GE(list.size(), 10u);
  long long previous = LLONG_MAX;
  for (const Json& joke : list) {
    ASSERT_TRUE(joke["Para_ID"].is_number_integer()) << joke.dump();
    EXPECT_FALSE(joke["Para_Content"].get<std::string>().empty());
    const long long millis = dotNetMillis(joke["Para_PubTime"].get<std::string>());
    ASSERT_GT(millis, 0) << joke["Para_PubTime"];
    EXPECT_LE(millis, previous) << "newest first";
    previous = millis;
  }
}

struct Channel {
  const char* path;
  const char* idKey;
  std::vector<const char*> keys;
  size_t atLeast;
};

TEST_F(ListEndpointsTest, ChannelsPageThroughWholeCataloguesInPagesOfTen) {
  const Channel channels[] = {
      {"/image",
       "Img_ID",
       {"Img_Content", "Img_PubTime", "Img_Url", "Img_Width", "Img_Height", "Img_UpCount",
        "Img_DownCount", "Img_CommentCount", "Img_ShareCount", "propMemberIcon", "propMemberName"},
       40},
      {"/paragraph",
       "Para_ID",
       {"Para_Content", "Para_PubTime", "Para_UpCount", "Para_DownCount", "Para_CommentCount",
        "Para_ShareCount", "propMemberIcon", "propMemberName"},
       60},
      {"/video",
       "Vide_ID",
       {"Vide_Title", "Vide_CreateTime", "Vide_BigImg", "Vide_Img", "Vide_Url", "Vide_UpCount",
        "Vide_DownCount", "Vide_CommentCount", "Vide_ShareCount", "propMemberIcon",
        "propMemberName"},
       20},
      {"/article",
       "Arti_ID",
       {"Arti_Title", "Arti_ShortTitle", "Arti_Img", "Arti_CreateTime", "Arti_IPCount",
        "Arti_UpCount", "Arti_DownCount", "Arti_CommentCount", "Arti_ShareCount"},
       15},
  };
  // SCOPED_TRACE labels any failure inside the loop with the channel path, since the same
  // assertions run for all four channels.
  for (const Channel& channel : channels) {
    SCOPED_TRACE(channel.path);
    // `seen` collects ids across every page of one channel. `insert` returns false for an id
    // already held, so any overlap between pages fails the test.
    std::set<long long> seen;
    int pid = 1;
    // The loop ends at the first page that answers an empty list, and `pid` keeps that value for
    // the past-the-end request below. For example, if pages 1 to 6 hold records, the loop breaks
    // with `pid` at 7.
    for (;; ++pid) {
      // The first page is the refresh without a page number; later pages use "?pid=N".
      const std::string path = pid == 1 ? std::string(channel.path)
                                        : std::string(channel.path) + "?pid=" + std::to_string(pid);
      const auto list = listOf(api.post(path));
      if (list.empty()) break;
      // A page may be short, but it never holds more than ten records.
      EXPECT_LE(list.size(), 10u);
      for (const Json& r : list) {
        EXPECT_TRUE(seen.insert(r[channel.idKey].get<long long>()).second) << "repeated id";
        for (const char* key : channel.keys) EXPECT_TRUE(r.contains(key)) << key;
        // These five keys are required on every channel, in addition to `channel.keys`.
        for (const char* key :
             {"propTagList", "propIsUp", "propIsDown", "propIsShare", "propIsComment"}) {
          EXPECT_TRUE(r.contains(key)) << key;
        }
      }
    }
    // Counting distinct ids shows the paging walked the whole catalogue rather than stopping early
    // or repeating a page.
    EXPECT_GE(seen.size(), channel.atLeast);
    // An empty page past the end is an empty list, not an error.
    EXPECT_EQ(api.post(std::string(channel.path) + "?pid=" + std::to_string(pid))["Status"], "y");
  }
}

TEST_F(ListEndpointsTest, PicturesIncludeGifsAndLongPictures) {
  int gifs = 0, longOnes = 0;
  // Only the first four picture pages are scanned, so the GIFs and long pictures must appear early
  // in the catalogue.
  for (int pid = 1; pid <= 4; ++pid) {
    for (const Json& r : listOf(api.post("/image?pid=" + std::to_string(pid)))) {
      const std::string url = r["Img_Url"];
      // The `size() > 4` guard keeps `substr` in range for short URLs. A URL that is exactly
      // ".gif" is not counted.
      if (url.size() > 4 && url.substr(url.size() - 4) == ".gif") ++gifs;
      // Taller than a 375 × 667 screen in proportion.
      if (r["Img_Height"].get<double>() / r["Img_Width"].get<double>() > 667.0 / 375.0) ++longOnes;
    }
  }
  EXPECT_GE(gifs, 3);
  EXPECT_GE(longOnes, 1);
}

TEST_F(ListEndpointsTest, HomeLeavesOutHeldItemsAndMixesAllTypes) {
  const auto first = listOf(api.post("/home"));
  // The first home page, refreshed without held ids, must hold exactly ten records drawn from at
  // least three type codes.
  ASSERT_EQ(first.size(), 10u);
  std::set<std::string> types;
  // `notinids` lists the records the client already holds as comma-separated "id:type" pairs. For
  // example, a record with id 2001 and type "2" adds "2001:2".
  std::string notinids;
  for (const Json& r : first) {
    for (const char* key : {"id", "type", "propType", "title", "bigimg", "width", "height",
                            "upcount", "downcount", "sharecount", "commentcount", "membericon",
                            "membername", "time", "ExColumn", "propTagList"}) {
      EXPECT_TRUE(r.contains(key)) << key;
    }
    // The type must be a JSON string, not a number. Otherwise `get<std::string>` below would throw
    // instead of failing the check.
    EXPECT_TRUE(r["type"].is_string()) << "the type code is text";
    types.insert(r["type"].get<std::string>());
    // The "time" field uses the same date form that `dotNetMillis` reads from `Para_PubTime`.
    EXPECT_GT(dotNetMillis(r["time"]), 0);
    notinids += (notinids.empty() ? "" : ",") + std::to_string(r["id"].get<long long>()) + ":" +
                r["type"].get<std::string>();
  }
  EXPECT_GE(types.size(), 3u);

  // Posting the held pairs asks for the next ten records. None of them may repeat an id from the
  // first page.
  const auto next = listOf(api.post("/home", {{"notinids", notinids}}));
  ASSERT_EQ(next.size(), 10u);
  for (const Json& r : next) {
    for (const Json& held : first) EXPECT_NE(r["id"], held["id"]);
  }
  // Page-number loads read the mixed list by position: page 11 starts at the 101st item.
  const auto page11 = listOf(api.post("/home?pid=11"));
  // Since page 11 starts at the 101st item, a non-empty page here means the mixed list holds more
  // than a hundred items.
  EXPECT_FALSE(page11.empty());
  for (const Json& r : page11) {
    for (const Json& held : first) EXPECT_NE(r["id"], held["id"]);
  }
}

TEST_F(ListEndpointsTest, MixedRecordsCarryTheirMediaInExColumn) {
  std::map<std::string, Json> byType;
  // Home pages are walked until one record of each of four `propType` values is found, stopping
  // after page 14. `emplace` keeps the first record met for each type.
  for (int pid = 1; byType.size() < 4 && pid < 15; ++pid) {
    for (const Json& r : listOf(api.post("/home?pid=" + std::to_string(pid)))) {
      byType.emplace(r["propType"].get<std::string>(), r);
    }
  }
  ASSERT_EQ(byType.size(), 4u);
  // A video's page address is part 1; an article's summary survives tag stripping as part 1.
  const std::string video = byType["视频"]["ExColumn"];
  // A video's `ExColumn` holds a '|' followed by a full address on this local server.
  EXPECT_NE(video.find("|http://127.0.0.1:"), std::string::npos) << video;
  EXPECT_NE(video.find("/video/play/"), std::string::npos);
  const std::string picture = byType["图片"]["ExColumn"];
  // For a picture, `ExColumn` is exactly `bigimg`, with nothing appended.
  EXPECT_EQ(picture, byType["图片"]["bigimg"].get<std::string>());
  EXPECT_GT(byType["图片"]["width"].get<int>(), 0);
  const std::string article = byType["文章"]["ExColumn"];
  // The article's first '|' sits at the index equal to `bigimg`'s length. For example, a
  // 30-character `bigimg` puts the '|' at index 30, with the summary after it.
  EXPECT_EQ(article.find('|'), byType["文章"]["bigimg"].get<std::string>().size());
  // The record whose `propType` is "段子" carries type code "2", the code used in the `notinids`
  // pairs.
  EXPECT_EQ(byType["段子"]["type"], "2");
}

TEST_F(ListEndpointsTest, TagPagesListOnlyTheTagAndPageByHeldRecords) {
  // A refresh asks with `pid` 0, `psize` 0 and no held ids. Every one of the ten records returned
  // must carry tag 8.
  const Json refresh =
      api.post("/Tag", {{"tagid", "8"}, {"pid", "0"}, {"psize", "0"}, {"notinids", ""}});
  const auto first = listOf(refresh);
  ASSERT_EQ(first.size(), 10u);
  std::string notinids;
  for (const Json& r : first) {
    bool tagged = false;
    // A record counts as tagged when any entry in its `propTagList` has `Tag_ID` 8. The `||` keeps
    // the flag true once it is found.
    for (const Json& t : r["propTagList"]) tagged = tagged || t["Tag_ID"] == 8;
    EXPECT_TRUE(tagged) << r.dump();
    notinids += (notinids.empty() ? "" : ",") + std::to_string(r["id"].get<long long>()) + ":" +
                r["type"].get<std::string>();
  }
  const auto byIds = listOf(
      api.post("/Tag", {{"tagid", "8"}, {"pid", "1"}, {"psize", "10"}, {"notinids", notinids}}));
  ASSERT_FALSE(byIds.empty());
  for (const Json& r : byIds) {
    for (const Json& held : first) EXPECT_NE(r["id"], held["id"]);
  }
  // Without ids, "psize" alone says how many records the client holds.
  const auto byCount = listOf(api.post("/Tag", {{"tagid", "8"}, {"pid", "1"}, {"psize", "10"}}));
  ASSERT_FALSE(byCount.empty());
  // Both ways of describing what the client holds must resume at the same record: ten held ids, or
  // `psize` 10 alone.
  EXPECT_EQ(byCount.front()["id"], byIds.front()["id"]);

  // An unknown tag id answers with Status "n" rather than an empty list.
  EXPECT_EQ(api.post("/Tag", {{"tagid", "999"}})["Status"], "n");
}

TEST_F(ListEndpointsTest, EveryTagHasItems) {
  // Each of tags 1 to 12 must answer a non-empty refresh page.
  for (int tag = 1; tag <= 12; ++tag) {
    EXPECT_FALSE(listOf(api.post("/Tag", {{"tagid", std::to_string(tag)},
                                          {"pid", "0"},
                                          {"psize", "0"},
                                          {"notinids", ""}}))
                     .empty())
        << "tag " << tag;
  }
}

TEST_F(ListEndpointsTest, PublishedItemsLeadTheirChannelAndCountAsUpdates) {
  const std::string before = "2000-01-01 00:00:00";
  // The count since a date before any item is the baseline. Publishing must raise it by exactly
  // the number of items published.
  const long long all = api.post("/Info/GetUpdateCount",
                                 {{"lasttime", before}, {"type", "5"}, {"key", "1"}})["Count"];
  EXPECT_GE(all, 135);

  // A time in the future: nothing is newer yet.
  const std::string later = "2999-01-01 00:00:00";
  // Status is not asserted here; a count of 0 is enough.
  EXPECT_EQ(api.post("/Info/GetUpdateCount", {{"lasttime", later}, {"type", "2"}})["Count"], 0);

  // Two jokes published in one call must lead the joke channel in the order given, and the first
  // must also lead the mixed home list.
  const Json published = api.publish(
      {{"channel", "paragraph"}, {"items", {{{"text", "新段子一"}}, {{"text", "新段子二"}}}}});
  ASSERT_EQ(published["Status"], "y") << published.dump();
  const auto jokes = listOf(api.post("/paragraph"));
  ASSERT_GE(jokes.size(), 2u);
  EXPECT_EQ(jokes[0]["Para_Content"], "新段子一");
  EXPECT_EQ(jokes[1]["Para_Content"], "新段子二");
  EXPECT_EQ(listOf(api.post("/home"))[0]["title"], "新段子一");
  // This query differs from the baseline only by leaving out "key", and it must give the baseline
  // plus one for each published item.
  EXPECT_EQ(api.post("/Info/GetUpdateCount", {{"lasttime", before}, {"type", "5"}})["Count"]
                .get<long long>(),
            all + 2);
  // A `lasttime` that is not a date answers with Status "n" instead of a count.
  EXPECT_EQ(api.post("/Info/GetUpdateCount", {{"lasttime", "yesterday"}, {"type", "2"}})["Status"],
            "n");
}

}  // namespace
}  // namespace mirthly::server::testing
