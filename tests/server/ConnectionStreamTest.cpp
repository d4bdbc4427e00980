// The rules one connection of the demo server keeps, on a real loopback connection whose client
// end the test plays: when it may be closed to make room for another client, and when bytes of
// a request count as late.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "ServerTestSupport.h"
#include "server/ConnectionStream.h"

namespace mirthly::server::testing {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kHead = "GET /paragraph HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

// Both ends of a loopback TCP connection.
class Connection {
 public:
  Connection() {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        listen(listener, 1) == 0 &&
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      client = connectTo(ntohs(address.sin_port), /*receiveBuffer=*/1);
      server = accept(listener, nullptr, nullptr);
    }
    close(listener);
  }
  ~Connection() {
    close(client);
    close(server);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  int client = -1;
  int server = -1;
};

// Reads `count` bytes through the stream as the HTTP library does; false when a read fails.
bool readThrough(ConnectionStream& stream, size_t count) {
  char byte = 0;
  for (size_t i = 0; i < count; ++i) {
    if (stream.read(&byte, 1) != 1) return false;
  }
  return true;
}

TEST(ConnectionStreamTest, MayBeClosedForRoomOnlyWhileItWaitsOnItsClient) {
  ConnectionLimits limits;
  limits.keepAliveTimeout = std::chrono::milliseconds(300);  // how long a kept one waits idle
  struct Case {
    const char* state;
    // Brings the connection to the state, as its client and its server thread.
    std::function<void(Connection&, ConnectionStream&)> bring;
    bool closable;
  };
  const std::string partHead = "GET /paragraph HTTP/1.1\r\nHost: 127.0.0.1\r\nX-";
  const Case cases[] = {
      {"bytes of a head not read yet",
       [&](Connection& c, ConnectionStream& s) {
         ASSERT_TRUE(sendAll(c.client, partHead));
         ASSERT_TRUE(s.waitForRequest());
       },
       false},
      {"a head begun, read as far as it came",
       [&](Connection& c, ConnectionStream& s) {
         ASSERT_TRUE(sendAll(c.client, partHead));
         ASSERT_TRUE(s.waitForRequest());
         ASSERT_TRUE(readThrough(s, partHead.size()));
       },
       true},
      {"a head arrived whole, not yet all read",
       [&](Connection& c, ConnectionStream& s) {
         ASSERT_TRUE(sendAll(c.client, kHead));
         ASSERT_TRUE(s.waitForRequest());
         ASSERT_TRUE(readThrough(s, 1));
       },
       false},
      {"a body begun",
       [&](Connection& c, ConnectionStream& s) {
         ASSERT_TRUE(sendAll(c.client, kHead + "pid=1"));
         ASSERT_TRUE(s.waitForRequest());
         ASSERT_TRUE(readThrough(s, kHead.size()));
         s.beginBody(100);
         ASSERT_TRUE(readThrough(s, 5));
       },
       true},
      {"a body arrived whole",
       [&](Connection& c, ConnectionStream& s) {
         ASSERT_TRUE(sendAll(c.client, kHead + "pid=1"));
         ASSERT_TRUE(s.waitForRequest());
         ASSERT_TRUE(readThrough(s, kHead.size()));
         s.beginBody(5);
       },
       false},
      {"being answered",
       [&](Connection& c, ConnectionStream& s) {
         ASSERT_TRUE(sendAll(c.client, kHead));
         ASSERT_TRUE(s.waitForRequest());
         ASSERT_TRUE(readThrough(s, kHead.size()));
         s.beginAnswer();
       },
       false},
      {"answered, kept for the next request",
       [&](Connection& c, ConnectionStream& s) {
         ASSERT_TRUE(sendAll(c.client, kHead));
         ASSERT_TRUE(s.waitForRequest());
         ASSERT_TRUE(readThrough(s, kHead.size()));
         s.beginAnswer();
         ASSERT_FALSE(s.waitForRequest());
         EXPECT_TRUE(s.idle());
       },
       true},
      {"answered, the next request sent with it",
       [&](Connection& c, ConnectionStream& s) {
         ASSERT_TRUE(sendAll(c.client, kHead + kHead));
         ASSERT_TRUE(s.waitForRequest());
         ASSERT_TRUE(readThrough(s, kHead.size()));
         s.beginAnswer();
         ASSERT_TRUE(s.waitForRequest());
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    Connection connection;
    ASSERT_GE(connection.server, 0);
    ConnectionStream stream(connection.server, limits);
    c.bring(connection, stream);
    EXPECT_EQ(stream.mayBeClosedForRoom(), c.closable);
  }
}

TEST(ConnectionStreamTest, AnAnswerItsClientTakesNothingOfMayBeClosedForRoom) {
  // The client reads nothing and has sent its next request: the server is not behind, for all
  // the bytes it has not read, and the answer waits for the time-out of a quiet client.
  ConnectionLimits limits;
  limits.writeTimeout = std::chrono::hours(1);
  Connection connection;
  ASSERT_GE(connection.server, 0);
  ConnectionStream stream(connection.server, limits);
  ASSERT_TRUE(sendAll(connection.client, kHead));
  ASSERT_TRUE(stream.waitForRequest());
  ASSERT_TRUE(readThrough(stream, kHead.size()));
  stream.beginAnswer();
  ASSERT_TRUE(sendAll(connection.client, kHead));
  EXPECT_FALSE(stream.mayBeClosedForRoom());

  ssize_t written = 0;
  std::thread answer([&] {
    const std::string chunk(1 << 16, 'a');
    while (written >= 0) written = stream.write(chunk.data(), chunk.size());
  });
  EXPECT_TRUE(waitUntil([&] { return stream.mayBeClosedForRoom(); }, std::chrono::seconds(60)));
  shutdown(connection.server, SHUT_RDWR);  // as the server makes room
  answer.join();
  EXPECT_LT(written, 0);
}

TEST(ConnectionStreamTest, BytesReadAfterTheBoundAreLateThoughTheyArrivedInTime) {
  // The bound passes while bytes that came in time wait in the stream's buffer: the head is read
  // a byte at a time, and its bound holds for the last byte as for the first.
  struct Case {
    const char* phase;
    bool body;
  };
  for (const Case c : {Case{"head", false}, Case{"body", true}}) {
    SCOPED_TRACE(c.phase);
    ConnectionLimits limits;
    limits.headTime = std::chrono::seconds(1);
    limits.bodyGrace = std::chrono::seconds(1);
    limits.minBodyBytesPerSecond = 1e9;  // the bytes read earn no further time
    Connection connection;
    ASSERT_GE(connection.server, 0);
    ConnectionStream stream(connection.server, limits);
    ASSERT_TRUE(sendAll(connection.client, c.body ? kHead + "pid=1&a=2" : kHead));
    ASSERT_TRUE(stream.waitForRequest());
    auto started = Clock::now();
    if (c.body) {
      ASSERT_TRUE(readThrough(stream, kHead.size()));
      stream.beginBody(100);
      started = Clock::now();
    }
    ASSERT_TRUE(readThrough(stream, 1)) << "read in time";
    ASSERT_FALSE(stream.expired());
    // The test waits for the bound itself to pass.
    std::this_thread::sleep_until(started + std::chrono::seconds(1));
    char byte = 0;
    EXPECT_EQ(stream.read(&byte, 1), -1) << "a byte read after the bound was taken";
    EXPECT_TRUE(stream.expired());
  }
}

TEST(ConnectionStreamTest, AQuietClientIsLateOnlyOnceTheBoundHasPassed) {
  // A read waits for the first of the quiet time-out and the phase's bound; only the bound makes
  // the request late (refused as such), a quiet client alone does not.
  struct Case {
    const char* which;
    std::chrono::milliseconds headTime;
    std::chrono::milliseconds readTimeout;
    bool late;
  };
  const Case cases[] = {
      {"the bound first", std::chrono::seconds(1), std::chrono::minutes(1), true},
      {"the quiet time-out first", std::chrono::minutes(1), std::chrono::milliseconds(200), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.which);
    ConnectionLimits limits;
    limits.headTime = c.headTime;
    limits.readTimeout = c.readTimeout;
    Connection connection;
    ASSERT_GE(connection.server, 0);
    ConnectionStream stream(connection.server, limits);
    ASSERT_TRUE(sendAll(connection.client, "GET /"));
    ASSERT_TRUE(stream.waitForRequest());
    ASSERT_TRUE(readThrough(stream, 5));
    char byte = 0;
    EXPECT_EQ(stream.read(&byte, 1), -1);
    EXPECT_EQ(stream.expired(), c.late);
  }
}

}  // namespace
}  // namespace mirthly::server::testing
