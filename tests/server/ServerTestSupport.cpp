/*
 * Implements the test helpers declared in the header. ApiClient builds a fresh httplib client for
 * each request to the loopback address and sends the shared headers with the kept session cookie.
 * It stores the Set-Cookie name=value from each answer, so a signIn carries over to later calls on
 * the same ApiClient. DemoServerTest starts a quiet server and then points its client at the port
 * the server reports. The free functions work below HTTP: raw sockets, polled waits, descriptor
 * limits, padded PNGs and the "/Date(ms)/" parser.
 */
#include "ServerTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <thread>

#include "kit/testing/SolidPng.h"

namespace mirthly::server::testing {

namespace {

// Used by DemoServerTest so its server writes to no console; every other option keeps its default.
DemoServerOptions quiet() {
  DemoServerOptions options;
  options.console = nullptr;
  return options;
}

}  // namespace

// A new client on each call, so no connection is reused between requests; the 5 s connect limit is
// fixed, while the read limit follows setReadTimeout.
httplib::Client ApiClient::client() const {
  httplib::Client c("127.0.0.1", port_);
  c.set_connection_timeout(5);
  c.set_read_timeout(readTimeout_.count());
  return c;
}

httplib::Headers ApiClient::headers() const {
  httplib::Headers h = {{"User-Agent", "MirthlyServerTest"}};
  // With no cookie kept yet, or after forgetCookie, the Cookie header is left out altogether.
  if (!cookie_.empty()) h.emplace("Cookie", cookie_);
  return h;
}

void ApiClient::keepCookie(const httplib::Result& result) {
  // A failed request or an answer without Set-Cookie leaves the kept cookie as it was, so a
  // session survives answers that set nothing.
  if (!result || !result->has_header("Set-Cookie")) return;
  const std::string header = result->get_header_value("Set-Cookie");
  // Only the name=value before the first ';' is kept, so "sid=abc; Path=/" is stored as "sid=abc".
  cookie_ = header.substr(0, header.find(';'));
}

httplib::Result ApiClient::postRaw(const std::string& path, const Form& form) {
  httplib::Params params;
  // Params is a multimap, so a form that repeats a key sends every one of its values.
  for (const auto& [k, v] : form) params.emplace(k, v);
  auto result = client().Post(path.c_str(), headers(), params);
  keepCookie(result);
  return result;
}

httplib::Result ApiClient::postMultipart(const std::string& path,
                                         const httplib::MultipartFormDataItems& items) {
  auto result = client().Post(path.c_str(), headers(), items);
  keepCookie(result);
  return result;
}

httplib::Result ApiClient::get(const std::string& path) {
  auto result = client().Get(path.c_str(), headers());
  keepCookie(result);
  return result;
}

Json ApiClient::post(const std::string& path, const Form& form) {
  auto result = postRaw(path, form);
  // A transport failure records a non-fatal failure and returns null Json, so the test goes on and
  // sees null fields.
  if (!result) {
    ADD_FAILURE() << path << ": no answer (" << httplib::to_string(result.error()) << ")";
    return Json();
  }
  // Parsing without exceptions: a malformed body gives a discarded value, checked next, and only
  // its first 200 bytes go into the message.
  Json answer = Json::parse(result->body, nullptr, false);
  if (answer.is_discarded()) {
    ADD_FAILURE() << path << ": the answer is not JSON: " << result->body.substr(0, 200);
    return Json();
  }
  return answer;
}

// Unlike post, this sends no cookie or User-Agent and never fails the test; a non-JSON body comes
// back as a discarded value the caller must check.
Json ApiClient::control(const Json& command) {
  auto result = client().Post("/__control", command.dump(), "application/json");
  if (!result) return Json();
  return Json::parse(result->body, nullptr, false);
}

// The same as control, sent to the publish endpoint.
Json ApiClient::publish(const Json& command) {
  auto result = client().Post("/__publish", command.dump(), "application/json");
  if (!result) return Json();
  return Json::parse(result->body, nullptr, false);
}

Json ApiClient::log() {
  auto result = client().Get("/__log");
  // A failed request gives an empty array, so callers can iterate the result without checking it
  // first.
  if (!result) return Json::array();
  return Json::parse(result->body, nullptr, false);
}

Json ApiClient::signIn(const std::string& phone, const std::string& password) {
  // Goes through post, so the session cookie from this answer is kept on this client; a refusal is
  // only a non-fatal expectation, and the answer is still returned.
  Json answer = post("/Login/MobileLogin", {{"phone", phone}, {"pwd", password}, {"key", "1"}});
  EXPECT_EQ(answer.value("Status", ""), "y") << answer.dump();
  return answer;
}

// api starts on port 0 because the port is known only after start(); a failed start is recorded,
// but construction goes on.
DemoServerTest::DemoServerTest() : server(quiet()), api(0) {
  EXPECT_TRUE(server.start());
  api = ApiClient(server.port());
}

std::vector<Json> listOf(const Json& answer) {
  std::vector<Json> out;
  // Anything other than an object holding an array under "List" gives an empty vector, so callers
  // that take [0] rely on the list having entries.
  if (answer.is_object() && answer.contains("List") && answer["List"].is_array()) {
    for (const Json& r : answer["List"]) out.push_back(r);
  }
  return out;
}

int connectTo(int port, int receiveBuffer) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The receive buffer is set before connect so that it holds from the handshake on; a failing
  // setsockopt is ignored.
  if (fd >= 0 && receiveBuffer > 0) {
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  }
  // A failed connect closes the socket so the descriptor does not leak; a failed socket() returns
  // its -1 directly.
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool sendAll(int fd, const std::string& bytes) {
  // One send only: a partial write counts as failure and is not retried, and MSG_NOSIGNAL turns a
  // write to a closed peer into an error instead of SIGPIPE.
  return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

std::string receiveUntilClosed(int fd, std::chrono::milliseconds within, bool& closed) {
  using Clock = std::chrono::steady_clock;
  std::string received;
  closed = false;
  const auto deadline = Clock::now() + within;
  while (Clock::now() < deadline) {
    pollfd wait{fd, POLLIN, 0};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Each poll waits only for what is left before the deadline; a timeout or a poll error ends
    // the loop with closed still false.
    if (poll(&wait, 1, static_cast<int>(std::max<long long>(left.count(), 0))) <= 0) break;
    char buffer[4096];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    // A recv of 0 is the server's orderly close; a recv error is treated the same way.
    if (n <= 0) {
      closed = true;
      break;
    }
    received.append(buffer, static_cast<size_t>(n));
  }
  return received;
}

bool waitUntil(const std::function<bool()>& done, std::chrono::seconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  // done is checked before the deadline, so a condition that already holds returns true at once;
  // it is polled every 5 ms.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

bool allowDescriptors(size_t count) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  if (limit.rlim_cur >= count) return true;
  // Raising the hard limit needs root (as in CI); anyone may raise the soft one up to it.
  rlimit wanted = limit;
  wanted.rlim_cur = count;
  // First try: raise the soft limit to count, and the hard limit to at least count.
  wanted.rlim_max = std::max<rlim_t>(limit.rlim_max, count);
  if (setrlimit(RLIMIT_NOFILE, &wanted) == 0) return true;
  // Fallback: raise the soft limit only as far as the existing hard limit. This succeeds only if
  // that still reaches count; with a hard limit of 4096 and count 8192, the soft limit becomes
  // 4096 and the result is false.
  wanted.rlim_max = limit.rlim_max;
  wanted.rlim_cur = std::min<rlim_t>(count, limit.rlim_max);
  return setrlimit(RLIMIT_NOFILE, &wanted) == 0 && wanted.rlim_cur >= count;
}

std::string paddedPng(size_t bytes, unsigned seed) {
  const std::string png = kit::testing::SolidPng::rgba(64, 64);
  // Signature (8 bytes) and the IHDR chunk (25): the padding goes right after them.
  constexpr size_t kHead = 33;
  constexpr size_t kChunk = size_t{1} << 20;
  std::string out = png.substr(0, kHead);
  unsigned state = seed;
  // Each pass adds one private chunk of at most 1 MiB of data plus 12 bytes of length, type and
  // CRC. The loop stops once the padding plus the base image reaches bytes, so the result can
  // exceed bytes by 12 per chunk; with bytes = base + 100 there is one chunk of 100 and the output
  // is base + 112.
  for (size_t padded = 0; padded + png.size() < bytes;) {
    const size_t length = std::min(kChunk, bytes - png.size() - padded);
    // "prVt": ancillary, private, safe to copy; decoders skip it.
    std::string chunk = "prVt";
    chunk.reserve(4 + length);
    for (size_t i = 0; i < length; ++i) {
      // A linear congruential step from seed; bits 16 to 23 of the state become each byte, so
      // different seeds give different padding.
      state = state * 1103515245u + 12345u;
      chunk.push_back(static_cast<char>(state >> 16));
    }
    // The CRC covers the chunk type and data but not the length, as PNG lays chunks out.
    const auto crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size())));
    // Four bytes, most significant first, the order PNG uses for chunk lengths and CRCs.
    const auto be = [](uint32_t v) {
      return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                         static_cast<char>(v >> 8), static_cast<char>(v)};
    };
    out += be(static_cast<uint32_t>(length)) + chunk + be(crc);
    padded += length + 12;
  }
  // The rest of the base image follows the padding, so a decoder meets IHDR, then the private
  // chunks it skips, then the picture data.
  return out + png.substr(kHead);
}

long long dotNetMillis(const std::string& text) {
  const std::string head = "/Date(", tail = ")/";
  // Rejects text that is too short to hold a digit or lacks the prefix or suffix; "/Date(1500)/"
  // gives 1500, while "/Date()/" and "/Date(-5)/" give -1.
  if (text.size() <= head.size() + tail.size() || text.rfind(head, 0) != 0 ||
      text.compare(text.size() - tail.size(), tail.size(), tail) != 0) {
    return -1;
  }
  const std::string digits = text.substr(head.size(), text.size() - head.size() - tail.size());
  // At most 18 digits keep the value within long long, so stoll cannot throw for range.
  if (digits.size() > 18) return -1;
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
  }
  return std::stoll(digits);
}

}  // namespace mirthly::server::testing
