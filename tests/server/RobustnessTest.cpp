// Malformed requests and concurrent ones.

#include <thread>

#include "ServerTestSupport.h"

namespace mirthly::server::testing {
namespace {

using RobustnessTest = DemoServerTest;

TEST_F(RobustnessTest, MalformedFieldsGetAnAnswerNotACrash) {
  const std::string big(5000, '9');
  const std::string badUtf8 = "\xC3\x28\xFF";
  const struct {
    const char* path;
    Form form;
  } cases[] = {
      {"/paragraph?pid=abc", {}},
      {"/paragraph?pid=-3", {}},
      {"/paragraph?pid=99999999999999999999", {}},
      {"/image?pid=9223372036854775807", {}},
      {"/home", {{"notinids", "x:y,,:,5:,:3,1001:9,2001:2:1," + big}}},
      {"/home?pid=0", {}},
      {"/Tag", {{"tagid", "8"}, {"psize", big}, {"notinids", badUtf8}}},
      {"/Tag", {{"tagid", "-1"}}},
      {"/Info/Like", {{"id", big}, {"type", "2"}}},
      {"/Info/GetCommentList", {{"id", "2001"}, {"type", "2"}, {"pid", "-9"}}},
      {"/Info/GetUpdateCount", {{"lasttime", "2020-13-45 25:61:61"}, {"type", "1"}}},
      {"/Paragraph/Detail", {{"id", ""}}},
      {"/Login/MobileLogin", {{"phone", badUtf8}, {"pwd", big}}},
      {"/Login/SendValidCode", {{"phone", "1380000000a"}, {"type", "1"}}},
      {"/Login/App", {{"openid", badUtf8}, {"unionid", badUtf8}, {"nickname", badUtf8}}},
      {"/Ad/AdSwitch", {{"position", badUtf8}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto result = api.postRaw(c.path, c.form);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    const Json answer = Json::parse(result->body, nullptr, false);
    ASSERT_FALSE(answer.is_discarded()) << result->body.substr(0, 200);
    EXPECT_TRUE(answer["Status"].is_string());
  }
  // Text that is not UTF-8 comes back as valid JSON too.
  EXPECT_EQ(api.post("/Login/App",
                     {{"openid", badUtf8}, {"unionid", badUtf8}, {"nickname", badUtf8}})["Status"],
            "y");
  EXPECT_FALSE(api.post("/Info/GetCurrMemberInfo")["Member"]["Name"].get<std::string>().empty());
}

TEST_F(RobustnessTest, ConcurrentLikesAreAllCounted) {
  const long long before =
      api.post("/Image/Detail", {{"id", "1002"}})["Detail"]["Image"]["Img_UpCount"];
  constexpr int kVisitors = 12;
  std::vector<std::thread> visitors;
  visitors.reserve(kVisitors);
  for (int i = 0; i < kVisitors; ++i) {
    visitors.emplace_back([this] {
      ApiClient visitor(server.port());
      visitor.post("/Info/Like", {{"id", "1002"}, {"type", "1"}});
      visitor.post("/image");
    });
  }
  for (auto& t : visitors) t.join();
  EXPECT_EQ(api.post("/Image/Detail", {{"id", "1002"}})["Detail"]["Image"]["Img_UpCount"],
            before + kVisitors);
}

TEST_F(RobustnessTest, ImagesDrawnOnceUnderConcurrentRequests) {
  std::vector<std::string> bodies(8);
  std::vector<std::thread> readers;
  readers.reserve(bodies.size());
  for (std::string& body : bodies) {
    readers.emplace_back([this, &body] {
      auto result = ApiClient(server.port()).get("/upload/images/p1003.gif");
      if (result) body = result->body;
    });
  }
  for (auto& t : readers) t.join();
  for (const std::string& body : bodies) {
    EXPECT_FALSE(body.empty());
    EXPECT_EQ(body, bodies[0]);
  }
}

}  // namespace
}  // namespace mirthly::server::testing
