// Answers as a peer on the loopback interface speaks them, read by the real transport: libcurl,
// the exchange's header and body callbacks (header lines split at ':', the body held to the
// request's limit, an announced length beyond it refused at once) and the response's readers.
// Whatever the peer says, a successful answer holds no more body than the request takes and
// carries the final status, a refused one hands on no body, no header read holds a line break
// (libcurl ends lines at LF alone), and the cookies it sets never make a header line of their own
// when sent back.
//
// Input: one byte picking the status line (interim answers included), one picking the body
// limit, then the rest of the answer as sent: header lines, the blank line, the body.

#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "fuzz/FuzzHome.h"
#include "kit/net/BodyLimits.h"
#include "kit/net/CookieStorage.h"
#include "kit/net/CurlTransport.h"
#include "kit/net/HttpResponse.h"
#include "kit/testing/LoopbackSocket.h"

namespace {

struct StatusLine {
  const char* text;  // what the peer sends before the fuzzed part
  int finalStatus;
};
// No redirect: a fuzzed Location would send the transport to hosts off this machine.
const StatusLine kStatusLines[] = {
    {"HTTP/1.1 200 OK\r\n", 200},
    {"HTTP/1.0 200 OK\r\n", 200},
    {"HTTP/1.1 206 Partial Content\r\n", 206},
    {"HTTP/1.1 204 No Content\r\n", 204},
    {"HTTP/1.1 304 Not Modified\r\n", 304},
    {"HTTP/1.1 404 Not Found\r\n", 404},
    {"HTTP/1.1 500 Internal Server Error\r\n", 500},
    {"HTTP/1.1 100 Continue\r\nX-Interim: 1\r\n\r\nHTTP/1.1 200 OK\r\n", 200},
};
const std::size_t kLimits[] = {0, 1, 16, 1024, kit::BodyLimits::kDefaultDownloadBytes};

// A peer on 127.0.0.1 that answers each connection with the answer set for it: it reads the
// request's head first (so closing never resets a connection with unread bytes), then sends the
// answer and closes.
class Peer {
 public:
  Peer() {
    int port = 0;
    listener_ = kit::testing::bindLoopbackSocket(port);
    if (listener_ < 0 || ::listen(listener_, 8)) std::abort();
    url_ = "http://127.0.0.1:" + std::to_string(port) + "/answer";
    std::thread([this] { serve(); }).detach();  // lives as long as the process
  }

  const std::string& url() const { return url_; }
  void setAnswer(std::string answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answer_ = std::move(answer);
  }

 private:
  void serve() {
    for (;;) {
      const int connection = ::accept(listener_, nullptr, nullptr);
      if (connection < 0) continue;
      std::string head;
      char buffer[2048];
      while (head.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        head.append(buffer, static_cast<std::size_t>(got));
      }
      std::string answer;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        answer = answer_;
      }
      for (std::size_t sent = 0; sent < answer.size();) {
        const ssize_t n =
            ::send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::shutdown(connection, SHUT_WR);
      ::close(connection);
    }
  }

  int listener_ = -1;
  std::string url_;
  std::mutex mutex_;
  std::string answer_;
};

// CR, LF or NUL: what would end a header line early.
bool holdsLineBreak(const std::string& text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  fuzzing::useMemoryHome();
  static Peer* peer = new Peer;
  const StatusLine& status = kStatusLines[data[0] % std::size(kStatusLines)];
  const std::size_t limit = kLimits[data[1] % std::size(kLimits)];
  peer->setAnswer(status.text + std::string(reinterpret_cast<const char*>(data) + 2, size - 2));

  kit::CookieStorage::shared().deleteAllCookies();
  kit::HttpRequest request;
  request.url = peer->url();
  request.timeoutInterval = 5;
  request.maximumBodyBytes = limit;
  const kit::TransportResult result = kit::CurlTransport::shared()->perform(request);
  const kit::HttpResponse& response = result.response;

  if (!result.error) {
    if (response.body.size() > limit) std::abort();
    if (response.statusCode != status.finalStatus) std::abort();
  } else if (result.error->code == kit::URLError::DataLengthExceedsMaximum) {
    if (!response.body.empty()) std::abort();
  }
  for (const auto& [field, value] : response.headers) {
    if (holdsLineBreak(field) || holdsLineBreak(value)) std::abort();
  }
  (void)response.mimeType();
  (void)response.expectedContentLength();
  (void)response.header("Set-Cookie");
  // The cookies it stored go out as one header line.
  if (holdsLineBreak(kit::CookieStorage::shared().cookieHeaderForURL(request.url))) std::abort();
  return 0;
}
