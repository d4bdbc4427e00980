#pragma once
// A quiet demo server per test and a small HTTP client that talks to it the way the app does:
// form-encoded POSTs, the session cookie carried from answer to request, JSON answers.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "server/DemoServer.h"

namespace mirthly::server::testing {

using Json = nlohmann::json;
using Form = std::vector<std::pair<std::string, std::string>>;

class ApiClient {
 public:
  explicit ApiClient(int port) : port_(port) {}

  // How long a request waits for its answer before it fails (a safety net: 10 s by default).
  ApiClient& setReadTimeout(std::chrono::seconds timeout) {
    readTimeout_ = timeout;
    return *this;
  }

  // POSTs the form and parses the answer; an answer that is not JSON fails the test.
  Json post(const std::string& path, const Form& form = {});
  httplib::Result postRaw(const std::string& path, const Form& form = {});
  httplib::Result postMultipart(const std::string& path,
                                const httplib::MultipartFormDataItems& items);
  httplib::Result get(const std::string& path);
  // The test-control endpoints.
  Json control(const Json& command);
  Json publish(const Json& command);
  Json log();

  // Phone sign-in with a demo account; fails the test when refused.
  Json signIn(const std::string& phone, const std::string& password);
  const std::string& sessionCookie() const { return cookie_; }
  void forgetCookie() { cookie_.clear(); }

 private:
  httplib::Client client() const;
  httplib::Headers headers() const;
  void keepCookie(const httplib::Result& result);

  int port_;
  std::chrono::seconds readTimeout_{10};
  std::string cookie_;
};

// A started, quiet server and a client for it.
class DemoServerTest : public ::testing::Test {
 protected:
  DemoServerTest();

  DemoServer server;
  ApiClient api;
};

// The records of a list answer's "List" (empty when it has none).
std::vector<Json> listOf(const Json& answer);
// The milliseconds of a "/Date(ms)/" text; -1 when the text has another form.
long long dotNetMillis(const std::string& text);

// Clients that break the rules of pace speak over plain TCP connections to the server.
// A connection to the loopback `port` (with a receive buffer of `receiveBuffer` bytes when
// not 0); -1 when it cannot be made.
int connectTo(int port, int receiveBuffer = 0);
bool sendAll(int fd, const std::string& bytes);
// What arrives on `fd` until the server closes it or `within` passes; `closed` tells which.
std::string receiveUntilClosed(int fd, std::chrono::milliseconds within, bool& closed);

// Waits until `done` holds; false when `within` (only a safety net) passed first.
bool waitUntil(const std::function<bool()>& done,
               std::chrono::seconds within = std::chrono::seconds(120));

// Lets this process hold at least `count` open descriptors (hundreds of connections, both their
// ends); false when the system allows fewer.
bool allowDescriptors(size_t count);

// A small PNG padded with private chunks to about `bytes`: large to send, store and download,
// quick to decode. `seed` varies the padding, so two such pictures differ in every piece.
std::string paddedPng(size_t bytes, unsigned seed = 1);

// The demo accounts of the sample content.
inline constexpr const char* kDemoPhone = "13800000001";
inline constexpr const char* kDemoPassword = "demo1234";
inline constexpr const char* kRewardedPhone = "13800000002";
inline constexpr const char* kRewardedPassword = "demo5678";

}  // namespace mirthly::server::testing
