// Likes, shares, details, comments and reports.

#include "ServerTestSupport.h"

namespace mirthly::server::testing {
namespace {

using ItemEndpointsTest = DemoServerTest;

// Returns only the paragraph record from the detail answer, for tests that read the counts and
// flags.
Json jokeDetail(ApiClient& api, long long id) {
  return api.post("/Paragraph/Detail", {{"id", std::to_string(id)}})["Detail"]["Paragraph"];
}

// The steps trace one visitor: like, like again to undo it, then dislike. Liking a disliked item
// moves both counts in a single step, and disliking again moves them back.
TEST_F(ItemEndpointsTest, LikeAndDislikeAreExclusiveTogglesPerVisitor) {
  const Json start = jokeDetail(api, 2002);
  // The counts are read at the start, so every expected value is relative and does not depend on
  // the seeded numbers.
  const long long up = start["Para_UpCount"], down = start["Para_DownCount"];
  // Type 2 goes with the paragraph id 2002, the same kind that /Paragraph/Detail answers for.
  const Form form = {{"id", "2002"}, {"type", "2"}};

  struct Step {
    const char* path;
    long long up, down;
    int isUp, isDown;
  } steps[] = {
      {"/Info/Like", up + 1, down, 1, 0},  // like
      {"/Info/Like", up, down, 0, 0},      // like again: undone
      {"/Info/Bad", up, down + 1, 0, 1},   // dislike
      {"/Info/Like", up + 1, down, 1, 0},  // like a disliked item: both move in one step
      {"/Info/Bad", up, down + 1, 0, 1},   // and back
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.path);
    EXPECT_EQ(api.post(step.path, form)["Status"], "y");
    const Json now = jokeDetail(api, 2002);
    EXPECT_EQ(now["Para_UpCount"], step.up);
    EXPECT_EQ(now["Para_DownCount"], step.down);
    EXPECT_EQ(now["propIsUp"], step.isUp);
    EXPECT_EQ(now["propIsDown"], step.isDown);
  }
  // Another visitor sees the counts but not this visitor's flags.
  ApiClient other(server.port());
  const Json seen = jokeDetail(other, 2002);
  // The last step left one dislike, so the other client sees down + 1 but propIsDown 0.
  EXPECT_EQ(seen["Para_DownCount"], down + 1);
  EXPECT_EQ(seen["propIsDown"], 0);
}

TEST_F(ItemEndpointsTest, LikesNeedAnItemOfThatType) {
  // Refused in turn: a type that does not match the id, an unknown id, and an id that is not a
  // number.
  EXPECT_EQ(api.post("/Info/Like", {{"id", "2002"}, {"type", "1"}})["Status"], "n");
  EXPECT_EQ(api.post("/Info/Like", {{"id", "999999"}, {"type", "2"}})["Status"], "n");
  EXPECT_EQ(api.post("/Info/Bad", {{"id", "abc"}, {"type", "2"}})["Status"], "n");
}

TEST_F(ItemEndpointsTest, SharesAreCountedAndFlagged) {
  const long long before =
      api.post("/Video/Detail", {{"id", "3001"}})["Detail"]["Video"]["Vide_ShareCount"];
  // Unlike likes, shares add up: two calls raise the count by two instead of cancelling out.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(api.post("/Info/UpdateShareCount", {{"id", "3001"}, {"type", "3"}})["Status"], "y");
  }
  const Json video = api.post("/Video/Detail", {{"id", "3001"}})["Detail"]["Video"];
  EXPECT_EQ(video["Vide_ShareCount"], before + 2);
  EXPECT_EQ(video["propIsShare"], 1);
}

// Each row gives an endpoint, its key under Detail, a seeded id and that record's id field.
TEST_F(ItemEndpointsTest, DetailsCarryTheRecordAndTheFirstCommentPage) {
  const struct {
    const char* path;
    const char* key;
    const char* id;
    const char* idKey;
  } details[] = {{"/Image/Detail", "Image", "1001", "Img_ID"},
                 {"/Paragraph/Detail", "Paragraph", "2001", "Para_ID"},
                 {"/Video/Detail", "Video", "3001", "Vide_ID"},
                 {"/Article/Detail", "Article", "4001", "Arti_ID"}};
  for (const auto& d : details) {
    SCOPED_TRACE(d.path);
    const Json answer = api.post(d.path, {{"id", d.id}});
    EXPECT_EQ(answer["Status"], "y");
    // The id string is converted so that it compares as a number against the JSON number.
    EXPECT_EQ(answer["Detail"][d.key][d.idKey], std::stoll(d.id));
    ASSERT_TRUE(answer["Detail"]["NewCommentList"].is_array());
    EXPECT_LE(answer["Detail"]["NewCommentList"].size(), 10u);
    // Another type's id is not found under this endpoint.
    EXPECT_EQ(api.post(d.path, {{"id", "2999"}})["Status"], "n");
  }
  const Json article = api.post("/Article/Detail", {{"id", "4001"}})["Detail"]["Article"];
  const std::string body = article["Arti_Content"];
  // The article body is HTML, and the {{host}} placeholder must be replaced by the server's base
  // address.
  EXPECT_NE(body.find("<p>"), std::string::npos);
  // Pictures inside the body point at this server, by full address.
  EXPECT_NE(body.find("src=\"" + server.baseUrl() + "/upload/article/a4001.jpg\""),
            std::string::npos)
      << body;
  EXPECT_EQ(body.find("{{host}}"), std::string::npos);
}

// The detail gives the first page of ten, then GetCommentList pages from pid 2 until an empty
// page. The 23 distinct ids mean pages of 10, 10 and 3, with pid 4 empty.
TEST_F(ItemEndpointsTest, CommentsPageNewestFirstWithReplies) {
  const Json first = api.post("/Paragraph/Detail", {{"id", "2001"}})["Detail"]["NewCommentList"];
  ASSERT_EQ(first.size(), 10u);
  std::set<long long> ids;
  // previous starts at LLONG_MAX so the first comment always passes, and it carries across pages,
  // so the order also holds at page boundaries.
  long long previous = LLONG_MAX;
  bool sawReply = false;
  auto take = [&](const Json& page) {
    for (const Json& c : page) {
      for (const char* key :
           {"Comm_ID", "Comm_InfoID", "Comm_Content", "Comm_CreateTime", "Comm_UpCount", "propIsUp",
            "propMemberIcon", "propMemberName", "propReplyComment"}) {
        EXPECT_TRUE(c.contains(key)) << key;
      }
      EXPECT_EQ(c["Comm_InfoID"], 2001);
      // insert returns false for an id already seen, so no comment may appear on two pages.
      EXPECT_TRUE(ids.insert(c["Comm_ID"].get<long long>()).second);
      const long long t = dotNetMillis(c["Comm_CreateTime"]);
      EXPECT_LE(t, previous);
      previous = t;
      if (!c["propReplyComment"].is_null()) {
        sawReply = true;
        EXPECT_TRUE(c["propReplyComment"].contains("propMemberName"));
      }
    }
  };
  take(first);
  // The loop has no fixed end: it stops at the first empty page, and each page must still answer
  // "y".
  for (int pid = 2;; ++pid) {
    const auto page = api.post("/Info/GetCommentList",
                               {{"id", "2001"}, {"type", "2"}, {"pid", std::to_string(pid)}});
    EXPECT_EQ(page["Status"], "y");
    if (listOf(page).empty()) break;
    take(page["List"]);
  }
  EXPECT_EQ(ids.size(), 23u);
  EXPECT_TRUE(sawReply);
}

TEST_F(ItemEndpointsTest, CommentingNeedsASignedInMemberAndShowsOnTop) {
  const Form comment = {
      {"infoid", "2003"}, {"infotype", "2"}, {"comment", "我来评论一下"}, {"commid", "0"}};
  // Before the sign-in the same comment is refused. A commid of 0 makes a top-level comment.
  EXPECT_EQ(api.post("/Info/Comment", comment)["Status"], "n");

  api.signIn(kDemoPhone, kDemoPassword);
  const long long before =
      api.post("/Paragraph/Detail", {{"id", "2003"}})["Detail"]["Paragraph"]["Para_CommentCount"];
  const Json answer = api.post("/Info/Comment", comment);
  EXPECT_EQ(answer["Status"], "y");
  EXPECT_FALSE(answer["Info"].get<std::string>().empty());

  const Json detail = api.post("/Paragraph/Detail", {{"id", "2003"}})["Detail"];
  EXPECT_EQ(detail["Paragraph"]["Para_CommentCount"], before + 1);
  EXPECT_EQ(detail["Paragraph"]["propIsComment"], 1);
  // Newest first, so the comment just posted is at index 0, under the demo member's name.
  const Json mine = detail["NewCommentList"][0];
  EXPECT_EQ(mine["Comm_Content"], "我来评论一下");
  EXPECT_EQ(mine["propMemberName"], "演示用户小明");

  // A reply names the comment it answers.
  const Json reply =
      api.post("/Info/Comment", {{"infoid", "2003"},
                                 {"infotype", "2"},
                                 {"comment", "回复你"},
                                 {"commid", std::to_string(mine["Comm_ID"].get<long long>())}});
  EXPECT_EQ(reply["Status"], "y");
  const Json top = api.post("/Paragraph/Detail", {{"id", "2003"}})["Detail"]["NewCommentList"][0];
  // The reply points at the comment it answers, and that comment's own reply is null.
  EXPECT_EQ(top["propReplyComment"]["Comm_ID"], mine["Comm_ID"]);
  EXPECT_TRUE(top["propReplyComment"]["propReplyComment"].is_null());

  // Empty text, an unknown item and a reply to another item's comment are refused.
  EXPECT_EQ(
      api.post(
          "/Info/Comment",
          {{"infoid", "2003"}, {"infotype", "2"}, {"comment", "  "}, {"commid", "0"}})["Status"],
      "n");
  EXPECT_EQ(
      api.post(
          "/Info/Comment",
          {{"infoid", "9999"}, {"infotype", "2"}, {"comment", "x"}, {"commid", "0"}})["Status"],
      "n");
  // The commid 50001 belongs to another item's comment, so replying to it under item 2003 is
  // refused.
  EXPECT_EQ(
      api.post(
          "/Info/Comment",
          {{"infoid", "2003"}, {"infotype", "2"}, {"comment", "x"}, {"commid", "50001"}})["Status"],
      "n");
}

TEST_F(ItemEndpointsTest, CommentLikesToggle) {
  // The first comment is fetched again each time, so every check sees the server's current count
  // and flag.
  auto firstComment = [&] {
    return api.post("/Paragraph/Detail", {{"id", "2001"}})["Detail"]["NewCommentList"][0];
  };
  const Json start = firstComment();
  const std::string id = std::to_string(start["Comm_ID"].get<long long>());
  api.post("/Info/CommentUp", {{"id", id}});
  EXPECT_EQ(firstComment()["Comm_UpCount"], start["Comm_UpCount"].get<long long>() + 1);
  EXPECT_EQ(firstComment()["propIsUp"], 1);
  // A second CommentUp undoes the first, bringing the count and the flag back to where they
  // started.
  api.post("/Info/CommentUp", {{"id", id}});
  EXPECT_EQ(firstComment()["Comm_UpCount"], start["Comm_UpCount"]);
  EXPECT_EQ(firstComment()["propIsUp"], 0);
}

TEST_F(ItemEndpointsTest, ReportsNeedASignInAReasonAndAKnownTarget) {
  // The report needs an item id, a type and a reason id (rid), and it is refused before the
  // sign-in.
  const Form report = {{"id", "1001"}, {"type", "1"}, {"rid", "1"}};
  EXPECT_EQ(api.post("/Info/Report", report)["Status"], "n");
  api.signIn(kDemoPhone, kDemoPassword);
  const Json answer = api.post("/Info/Report", report);
  EXPECT_EQ(answer["Status"], "y");
  EXPECT_FALSE(answer["Info"].get<std::string>().empty());
  // A comment is reported with its own id and the page's type.
  EXPECT_EQ(api.post("/Info/Report", {{"id", "50001"}, {"type", "2"}, {"rid", "6"}})["Status"],
            "y");
  // The reason 7 is refused while 1 and 6 are accepted. The id 77 is refused as an unknown target.
  EXPECT_EQ(api.post("/Info/Report", {{"id", "1001"}, {"type", "1"}, {"rid", "7"}})["Status"], "n");
  EXPECT_EQ(api.post("/Info/Report", {{"id", "77"}, {"type", "1"}, {"rid", "1"}})["Status"], "n");
}

}  // namespace
}  // namespace mirthly::server::testing
