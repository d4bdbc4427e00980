// What one client may cost the server: big forms, a big request log, deep control commands,
// slow connections (more of them than it has threads) and pictures that declare more pixels
// than they hold.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "ServerTestSupport.h"
#include "server/RequestLog.h"

namespace mirthly::server::testing {
namespace {

using LimitsTest = DemoServerTest;
using Clock = std::chrono::steady_clock;

TEST_F(LimitsTest, UrlEncodedFormsAsLargeAsAnyBodyAreRead) {
  api.signIn(kDemoPhone, kDemoPassword);
  // A thousand Chinese characters: 3,000 bytes, 27,000 once percent-encoded.
  std::string joke;
  for (int i = 0; i < 1000; ++i) joke += "笑";
  const Json posted = api.post("/Pub/PubInfo", {{"content", joke}, {"img", ""}});
  EXPECT_EQ(posted["Status"], "y") << posted.dump();
  EXPECT_EQ(listOf(api.post("/paragraph")).at(0)["Para_Content"], joke);

  for (const Json& entry : api.log()) {
    if (entry["path"] == "/Pub/PubInfo") {
      EXPECT_EQ(entry["form"]["content"], joke);
    }
  }
}

TEST_F(LimitsTest, TheLogCapsFieldsAndItsWholeSize) {
  // One field beyond the cap keeps its first bytes, cut where a character starts.
  std::string utf8 = "a";
  while (utf8.size() < RequestLog::kMaxFieldBytes + 10) utf8 += "字";
  api.postMultipart("/Info/Like", {{"id", utf8, "", ""}, {"type", "2", "", ""}});
  Json log = api.log();
  ASSERT_EQ(log.size(), 1u);
  const std::string kept = log[0]["form"]["id"];
  EXPECT_LE(kept.size(), RequestLog::kMaxFieldBytes);
  EXPECT_GT(kept.size(), RequestLog::kMaxFieldBytes - 3);
  EXPECT_EQ(kept, utf8.substr(0, kept.size()));
  EXPECT_EQ(log[0]["cut"], Json::array({"id"}));
  EXPECT_EQ(log[0]["form"]["type"], "2");

  // Requests of sixteen full fields each: the log keeps the newest within its byte budget.
  httplib::MultipartFormDataItems fat;
  for (int i = 0; i < 16; ++i)
    fat.push_back(
        {"f" + std::to_string(i), std::string(RequestLog::kMaxFieldBytes + 1, 'x'), "", ""});
  const size_t entryBytes = 16 * RequestLog::kMaxFieldBytes;
  const size_t requests = RequestLog::kMaxLogBytes / entryBytes + 8;
  for (size_t i = 0; i < requests; ++i) {
    fat.back().content[0] = static_cast<char>('A' + i % 26);
    ASSERT_TRUE(api.postMultipart("/Info/Like", fat));
  }
  auto raw = api.get("/__log");
  ASSERT_TRUE(raw);
  EXPECT_LT(raw->body.size(), RequestLog::kMaxLogBytes + entryBytes * 2);
  log = Json::parse(raw->body);
  EXPECT_LT(log.size(), requests);
  EXPECT_EQ(log.back()["form"]["f15"].get<std::string>()[0],
            static_cast<char>('A' + (requests - 1) % 26));
}

TEST_F(LimitsTest, DeepControlCommandsAreRefusedUnparsed) {
  const auto nested = [](int depth) {
    return "{\"action\":\"set\",\"manifest\":" + std::string(depth, '[') + std::string(depth, ']') +
           "}";
  };
  httplib::Client raw("127.0.0.1", server.port());
  auto deep = raw.Post("/__control", nested(100000), "application/json");
  ASSERT_TRUE(deep);
  EXPECT_EQ(deep->status, 400);
  EXPECT_NE(deep->body.find("deeper"), std::string::npos);
  auto published =
      raw.Post("/__publish", "{\"items\":" + std::string(70, '[') + "}", "application/json");
  ASSERT_TRUE(published);
  EXPECT_EQ(published->status, 400);
  // The manifest is as it was, and a command within the limit still works.
  EXPECT_EQ(api.get("/update/ios/versioninfo.json")->status, 200);
  EXPECT_EQ(raw.Post("/__control", nested(40), "application/json")->status, 200);
  EXPECT_EQ(Json::parse(api.get("/update/ios/versioninfo.json")->body).size(), 1u);
  // Brackets inside texts are not nesting.
  const Json texts = {{"action", "set"},
                      {"manifest", {{"version", "2.0"}, {"text", std::string(200, '[')}}}};
  EXPECT_EQ(api.control(texts)["Status"], "y");
}

TEST_F(LimitsTest, SlowRequestsStallNeitherOtherPagesNorControl) {
  constexpr int kSlowClients = 16;
  api.control({{"action", "delay"}, {"path", "/video"}, {"seconds", 30}});
  std::vector<std::future<httplib::Result>> slow;
  for (int i = 0; i < kSlowClients; ++i) {
    slow.push_back(std::async(std::launch::async, [this] {
      httplib::Client client("127.0.0.1", server.port());
      client.set_read_timeout(60);
      return client.Post("/video");
    }));
  }
  // Every slow request has reached the server and waits there.
  const auto logged = [&] {
    int count = 0;
    for (const Json& entry : api.log()) count += entry["path"] == "/video";
    return count;
  };
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (logged() < kSlowClients && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(logged(), kSlowClients);

  // Other pages and the control API answer meanwhile.
  EXPECT_EQ(api.post("/paragraph")["Status"], "y");
  EXPECT_EQ(api.control({{"action", "clear"}})["Status"], "y");
  EXPECT_EQ(api.get("/images/jokeslogo.png")->status, 200);
  for (auto& request : slow) {
    EXPECT_EQ(request.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  }
  server.stop();  // ends the delays
  for (auto& request : slow) request.wait();
}

TEST(LimitsOfThreadsTest, SlowClientsBeyondTheThreadCapAreClosedSoOthersAreServed) {
  DemoServerOptions options;
  options.console = nullptr;
  options.connectionThreads = 16;
  DemoServer server(options);
  ASSERT_TRUE(server.start());
  // More slow clients than the server has threads, each sending part of a request head and
  // then a byte a second, so none ever times out on its own.
  constexpr size_t kSlowClients = 16 + 24;
  std::vector<int> sockets;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(server.port()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (size_t i = 0; i < kSlowClients; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string head = "GET /paragraph HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    ASSERT_EQ(send(fd, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
    sockets.push_back(fd);
  }
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    while (!done) {
      for (int fd : sockets) send(fd, "X", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      for (int i = 0; i < 10 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });

  // A normal request is answered, where before it waited behind the slow clients for good.
  httplib::Client client("127.0.0.1", server.port());
  client.set_read_timeout(60);
  const auto answer = client.Post("/paragraph");
  done = true;
  trickle.join();
  for (int fd : sockets) close(fd);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
}

}  // namespace
}  // namespace mirthly::server::testing
