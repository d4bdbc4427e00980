// Six hundred clients that send their request just fast enough never to fall silent, a header
// byte every 150 ms or a body at 1.5 KB/s, cannot keep a normal request waiting, and each is
// cut off once its request has taken longer than its bound. Nor can hundreds that keep their
// connections and ask again before the server would close them, or that send request after
// request and read none of the answers.

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ServerTestSupport.h"
#include "TricklingClients.h"
#include "server/BodyReader.h"

namespace mirthly::server::testing {
namespace {

constexpr size_t kCrowd = 600;
// The fewest that still outnumber the first test's 64 threads several times over.
constexpr size_t kLeastCrowd = 180;

// As many clients as this process may hold connections for (both ends of each, and reconnects),
// up to `most`: a machine whose hard limit on open files is the common 1,024 and cannot be
// raised still runs the tests, with fewer clients; 0 when even the fewest do not fit.
size_t crowdThatFits(size_t most = kCrowd) {
  for (size_t crowd = most; crowd >= kLeastCrowd; crowd -= 60) {
    if (allowDescriptors(4 * crowd + 64)) return crowd;
  }
  return 0;
}

struct Kind {
  const char* name;
  TricklingClients::Pace pace;
};

std::vector<Kind> kinds() {
  return {{"head", TricklingClients::head()},
          {"body", TricklingClients::body(BodyReader::kMaxBytes)}};
}

DemoServerOptions quietServer(size_t threads, const ConnectionLimits& limits) {
  DemoServerOptions options;
  options.console = nullptr;
  options.connectionThreads = threads;
  options.limits = limits;
  return options;
}

TEST(TricklingClientsTest, ANormalRequestIsAnsweredWhileTheyHoldEveryThread) {
  const size_t crowdSize = crowdThatFits();
  ASSERT_GT(crowdSize, 0u) << "the system allows too few open files";
  for (const Kind& kind : kinds()) {
    SCOPED_TRACE(kind.name);
    // Bounds far beyond the test's time: only closing the connections that have held their
    // threads longest makes room. Every one of these clients sends more often than a
    // connection idle for 200 ms would be closed, and connects again once closed.
    ConnectionLimits patient;
    patient.headTime = std::chrono::hours(1);
    patient.bodyGrace = std::chrono::hours(1);
    DemoServer server(quietServer(64, patient));
    ASSERT_TRUE(server.start());
    TricklingClients crowd(server.port(), crowdSize, kind.pace, /*connectAgain=*/true);
    ASSERT_EQ(crowd.open(), crowdSize);

    ApiClient normal(server.port());
    normal.setReadTimeout(std::chrono::minutes(2));
    EXPECT_EQ(normal.post("/paragraph")["Status"], "y");
    // Room was made by closing trickling connections (seen by the clients at their next beat),
    // none of them for its bound.
    EXPECT_TRUE(waitUntil([&] { return !crowd.ended().empty(); }));
    const auto ended = crowd.ended();
    for (const auto& end : ended) EXPECT_EQ(end.answer, "") << end.answer.substr(0, 300);
  }
}

TEST(TricklingClientsTest, ANormalRequestIsAnsweredBesideKeptAndPipeliningConnections) {
  // 520 kept connections that ask every 4 s (each asks again before a 5 s keep-alive would end
  // it), or as many clients that send request after request and read no answer.
  const size_t crowdSize = crowdThatFits(520);
  ASSERT_GT(crowdSize, 0u) << "the system allows too few open files";
  const Kind crowds[] = {{"kept alive", TricklingClients::keptAlive()},
                         {"pipelining non-readers", TricklingClients::pipeliningNonReader()}};
  for (const Kind& kind : crowds) {
    SCOPED_TRACE(kind.name);
    // Neither an idle connection nor an answer nobody takes ends within the test's time: only
    // closing the connections that wait on their clients makes room.
    ConnectionLimits patient;
    patient.keepAliveTimeout = std::chrono::hours(1);
    patient.writeTimeout = std::chrono::hours(1);
    DemoServer server(quietServer(64, patient));
    ASSERT_TRUE(server.start());
    TricklingClients crowd(server.port(), crowdSize, kind.pace, /*connectAgain=*/true);
    ASSERT_EQ(crowd.open(), crowdSize);

    ApiClient normal(server.port());
    normal.setReadTimeout(std::chrono::minutes(1));
    EXPECT_EQ(normal.post("/paragraph")["Status"], "y");
    EXPECT_TRUE(waitUntil([&] { return !crowd.ended().empty(); }));
  }
}

TEST(TricklingClientsTest, EachIsCutOffOnceItsRequestTakesLongerThanItsBound) {
  const size_t crowdSize = crowdThatFits();
  ASSERT_GT(crowdSize, 0u) << "the system allows too few open files";
  // Small bounds, and a thread for every client, so the bounds alone end the connections. A
  // body must keep up with 4 KB/s here, which 1.5 KB/s falls behind once the grace has passed.
  ConnectionLimits strict;
  strict.headTime = std::chrono::seconds(1);
  strict.bodyGrace = std::chrono::seconds(1);
  strict.minBodyBytesPerSecond = 4096;
  for (const Kind& kind : kinds()) {
    SCOPED_TRACE(kind.name);
    DemoServer server(quietServer(crowdSize + 64, strict));
    ASSERT_TRUE(server.start());
    TricklingClients crowd(server.port(), crowdSize, kind.pace, /*connectAgain=*/false);
    ASSERT_EQ(crowd.open(), crowdSize);
    ASSERT_TRUE(waitUntil([&] { return crowd.open() == 0; }))
        << crowd.open() << " still open after two minutes";

    const auto ended = crowd.ended();
    ASSERT_EQ(ended.size(), crowdSize);
    const auto bound = kind.name == std::string("head") ? strict.headTime : strict.bodyGrace;
    for (const auto& end : ended) {
      EXPECT_EQ(end.answer.substr(0, 12), "HTTP/1.1 408") << end.answer;
      EXPECT_GE(end.after, bound) << "closed before its bound";
    }
    // The server is free for others once they are gone.
    EXPECT_EQ(ApiClient(server.port()).post("/paragraph")["Status"], "y");
  }
}

}  // namespace
}  // namespace mirthly::server::testing
