// Malformed requests and concurrent ones.

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ServerTestSupport.h"

namespace mirthly::server::testing {
namespace {

using RobustnessTest = DemoServerTest;

TEST_F(RobustnessTest, MalformedFieldsGetAnAnswerNotACrash) {
  // `big` is 5000 digits, far beyond any 64-bit integer. `badUtf8` is not valid UTF-8.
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
  // Every case must still get status 200 and a body that parses as JSON with a string Status. The
  // Status value itself is not checked. `parse` with `false` returns a discarded value instead of
  // throwing.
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
  // After the invalid-UTF-8 login, the current member's name must read back non-empty.
  EXPECT_FALSE(api.post("/Info/GetCurrMemberInfo")["Member"]["Name"].get<std::string>().empty());
}

TEST_F(RobustnessTest, AHeadThatCannotBeReadIsAnsweredOnceAndEndsTheConnection) {
  // Each head is sent with a second request behind it on the same connection. What follows a
  // head the server cannot read is no request of its own: answering the rest of it would shift
  // every later answer onto the wrong request.
  const std::string next =
      "GET /update/ios/versioninfo.json HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  // Builds a bodiless POST with one extra header line placed before `Content-Length`.
  const auto post = [](const std::string& line) {
    return "POST /paragraph HTTP/1.1\r\nHost: 127.0.0.1\r\n" + line +
           "\r\nContent-Length: 0\r\n\r\n";
  };
  struct Case {
    const char* head;
    std::string bytes;
    std::vector<std::string> statuses;  // of the answers on the connection, in order
  };
  // The two Cookie cases differ only in length. The longer one must be refused with 400 and end
  // the connection. The shorter one must be read, and the follow-up request answered as well.
  const Case cases[] = {
      {"a Cookie header of 8,200 bytes", post("Cookie: a=" + std::string(8190, 'x')), {"400"}},
      {"a request line of 9,000 bytes",
       "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
       {"414"}},
      {"no request line", "HELLO\r\nHost: 127.0.0.1\r\n\r\n", {"400"}},
      {"a Cookie header of 8,000 bytes (read, and the next request too)",
       post("Cookie: a=" + std::string(7990, 'x')),
       {"200", "200"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    const int fd = connectTo(server.port());
    ASSERT_GE(fd, 0);
    // The follow-up request goes out in the same write, so it is already buffered when the server
    // meets the unreadable head.
    ASSERT_TRUE(sendAll(fd, c.bytes + next));
    bool closed = false;
    const std::string answers = receiveUntilClosed(fd, std::chrono::seconds(30), closed);
    close(fd);
    std::vector<std::string> statuses;
    // Each "HTTP/1.1 " marks one answer's status line, and the three characters after it are the
    // code. For example, "HTTP/1.1 414 ..." gives "414".
    for (size_t at = answers.find("HTTP/1.1 "); at != std::string::npos;
         at = answers.find("HTTP/1.1 ", at + 1)) {
      statuses.push_back(answers.substr(at + 9, 3));
    }
    EXPECT_EQ(statuses, c.statuses) << answers.substr(0, 600);
    // "Connection: close" must appear in some answer, and the server must then close the
    // connection within the 30-second wait.
    EXPECT_NE(answers.find("Connection: close\r\n"), std::string::npos) << answers.substr(0, 600);
    EXPECT_TRUE(closed);
  }
}

TEST_F(RobustnessTest, ConcurrentLikesAreAllCounted) {
  const long long before =
      api.post("/Image/Detail", {{"id", "1002"}})["Detail"]["Image"]["Img_UpCount"];
  // Twelve visitors each like picture 1002 from their own client and thread. The up count must
  // rise by exactly twelve, so no like may be lost between concurrent requests.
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
  // Eight threads fetch the same GIF at once, each writing only its own element of `bodies`. Every
  // body must be non-empty and byte-identical to the first. A failed fetch leaves its body empty
  // and fails the check.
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
