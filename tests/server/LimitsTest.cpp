// What one client may cost the server: big forms, a big request log, deep control commands,
// bodies declared beyond the limit or sent too slowly, slow connections (more of them than it
// has threads), uploads that take long to decode, and pictures that declare more pixels than
// they hold.

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "ServerTestSupport.h"
#include "kit/testing/SolidPng.h"
#include "server/BodyReader.h"
#include "server/ConnectionLimits.h"
#include "server/ImageProbe.h"
#include "server/RequestLog.h"

namespace mirthly::server::testing {
namespace {

using LimitsTest = DemoServerTest;
using Clock = std::chrono::steady_clock;

TEST_F(LimitsTest, ABodyDeclaredBeyondTheLimitIsRefusedBeforeItIsSent) {
  api.signIn(kDemoPhone, kDemoPassword);
  struct Case {
    const char* path;
    const char* length;
    const char* status;
  };
  const Case cases[] = {
      {"/Upload", "16777217", "413"},                   // 16 MiB and a byte
      {"/Upload", "2147483648", "413"},                 // 2 GiB
      {"/Pub/PubInfo", "18446744073709551615", "413"},  // 2^64 - 1
      {"/paragraph", "99999999999999999999999", "413"},
      {"/paragraph", "-1", "413"},
      {"/__control", "2147483648", "413"},
      {"/__publish", "-1", "413"},
      {"/paragraph", "12abc", "400"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.length);
    const int fd = connectTo(server.port());
    ASSERT_GE(fd, 0);
    // The head alone: the client waits for the server's word before it sends a body.
    ASSERT_TRUE(sendAll(fd, std::string("POST ") + c.path +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + api.sessionCookie() +
                                "\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                                "Content-Length: " +
                                c.length + "\r\n\r\n"));
    bool closed = false;
    const std::string answer = receiveUntilClosed(fd, std::chrono::seconds(3), closed);
    close(fd);
    EXPECT_EQ(answer.substr(0, 12), std::string("HTTP/1.1 ") + c.status) << answer;
    EXPECT_TRUE(closed) << "the connection stays open after the refusal";
  }
  // A body within the limit is still read and answered.
  EXPECT_EQ(api.post("/paragraph", {{"pid", "1"}})["Status"], "y");
}

TEST_F(LimitsTest, AChunkedBodyIsRefusedOnceItGrowsBeyondTheLimit) {
  // A chunked body declares no size: it is counted as it comes.
  const std::string mebibyte(size_t{1} << 20, 'a');
  struct Case {
    size_t mebibytes;
    const char* status;
  };
  for (const Case c : {Case{1, "200"}, Case{17, "413"}}) {
    SCOPED_TRACE(c.mebibytes);
    const int fd = connectTo(server.port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendAll(fd,
                        "POST /paragraph HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                        "Content-Type: application/x-www-form-urlencoded\r\n"
                        "Transfer-Encoding: chunked\r\n\r\n"));
    // Sent beside the reading, which sees the refusal while the rest is still on its way.
    std::thread sender([&] {
      bool sent = sendAll(fd, "6\r\npid=1&\r\n");
      for (size_t i = 0; sent && i < c.mebibytes; ++i)
        sent = sendAll(fd, "100000\r\n" + mebibyte + "\r\n");
      if (sent) sendAll(fd, "0\r\n\r\n");
    });
    bool closed = false;
    const std::string answer = receiveUntilClosed(fd, std::chrono::minutes(2), closed);
    shutdown(fd, SHUT_RDWR);
    sender.join();
    close(fd);
    EXPECT_EQ(answer.substr(0, 12), std::string("HTTP/1.1 ") + c.status) << answer.substr(0, 200);
  }
}

TEST_F(LimitsTest, ABodySentSlowerThanTheFloorIsCutOff) {
  const int fd = connectTo(server.port());
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(sendAll(fd,
                      "POST /paragraph HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 100000"
                      "\r\n\r\npid=1"));
  // Ten bytes a second, far below the floor: the server cuts it off once the grace has passed.
  const auto start = Clock::now();
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    while (!done && sendAll(fd, "&a=123456")) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  bool closed = false;
  const std::string answer =
      receiveUntilClosed(fd, ConnectionLimits{}.bodyGrace + std::chrono::seconds(30), closed);
  const auto took = Clock::now() - start;
  done = true;
  trickle.join();
  close(fd);
  EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 408") << answer;
  EXPECT_TRUE(closed);
  EXPECT_GE(took, ConnectionLimits{}.bodyGrace);
}

TEST_F(LimitsTest, UploadsAreDecodedWhileOtherRequestsAreAnswered) {
  api.signIn(kDemoPhone, kDemoPassword);
  // The largest picture the decoders take: each decode holds its slot a while.
  const std::string png = kit::testing::SolidPng::rgba(4096, 4096);
  std::vector<std::future<httplib::Result>> uploads;
  for (int i = 0; i < ImageProbe::kConcurrentDecodes + 1; ++i) {
    // Each decode may take long on a busy machine: the client's wait is only a safety net.
    ApiClient uploader = api;
    uploader.setReadTimeout(std::chrono::minutes(5));
    uploads.push_back(std::async(std::launch::async, [&png, uploader]() mutable {
      return uploader.postMultipart("/Upload", {{"file", png, "big.png", "image/png"}});
    }));
  }
  // Both decode slots taken at once: the uploads do not wait for each other.
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (ImageProbe::decodesRunning() < ImageProbe::kConcurrentDecodes && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(ImageProbe::decodesRunning(), ImageProbe::kConcurrentDecodes);
  // Nor does a request that needs the server's state.
  ApiClient other(server.port());
  EXPECT_EQ(other.post("/paragraph")["Status"], "y");
  EXPECT_GE(ImageProbe::decodesRunning(), 1) << "the request waited for the decodes";
  for (auto& upload : uploads) {
    const httplib::Result result = upload.get();
    ASSERT_TRUE(result);
    EXPECT_EQ(Json::parse(result->body)["Status"], "y");
  }
  EXPECT_LE(ImageProbe::decodesRunning(), 0);
}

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
  // One field beyond the cap keeps its first bytes, cut where a character starts: the cap falls
  // on a character's first byte, or inside it after one, two or three of its bytes.
  struct Case {
    const char* prefix;
    const char* character;
  };
  const Case cases[] = {{"a", "字"}, {"ab", "字"}, {"abc", "字"}, {"a", "😀"},
                        {"ab", "😀"}, {"abc", "😀"}, {"abcd", "😀"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prefix) + " then " + c.character);
    std::string utf8 = c.prefix;
    while (utf8.size() < RequestLog::kMaxFieldBytes + 10) utf8 += c.character;
    api.control({{"action", "clearLog"}});
    api.postMultipart("/Info/Like", {{"id", utf8, "", ""}, {"type", "2", "", ""}});
    const Json log = api.log();
    ASSERT_EQ(log.size(), 1u);
    const std::string kept = log[0]["form"]["id"];
    EXPECT_LE(kept.size(), RequestLog::kMaxFieldBytes);
    EXPECT_GT(kept.size(), RequestLog::kMaxFieldBytes - std::strlen(c.character));
    EXPECT_EQ(kept, utf8.substr(0, kept.size()));
    EXPECT_NE(static_cast<unsigned char>(utf8[kept.size()]) & 0xC0, 0x80)
        << "cut inside a character";
    EXPECT_EQ(log[0]["cut"], Json::array({"id"}));
    EXPECT_EQ(log[0]["form"]["type"], "2");
  }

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
  const Json log = Json::parse(raw->body);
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
  // More slow clients than the server has threads, each sending a byte a second after its
  // start, so none ever times out on its own: part of a head that never ends, or a whole head
  // and then its body.
  const char* starts[] = {
      "GET /paragraph HTTP/1.1\r\nHost: 127.0.0.1\r\n",
      "POST /paragraph HTTP/1.1\r\nHost: 127.0.0.1\r\n"
      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 100000\r\n\r\n",
  };
  for (const char* start : starts) {
    SCOPED_TRACE(start);
    DemoServerOptions options;
    options.console = nullptr;
    options.connectionThreads = 16;
    DemoServer server(options);
    ASSERT_TRUE(server.start());
    constexpr size_t kSlowClients = 16 + 24;
    std::vector<int> sockets;
    for (size_t i = 0; i < kSlowClients; ++i) {
      const int fd = connectTo(server.port());
      ASSERT_GE(fd, 0);
      ASSERT_TRUE(sendAll(fd, start));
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
    client.set_read_timeout(20);
    const auto answer = client.Post("/paragraph");
    done = true;
    trickle.join();
    for (int fd : sockets) close(fd);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
  }
}

}  // namespace
}  // namespace mirthly::server::testing
