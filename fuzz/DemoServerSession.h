#pragma once
// The demo server as the request readers' fuzz targets meet it: started in this process on a
// loopback port, its answers read through one kept connection, with the demo account signed
// in. What a target sends goes through the server's whole path: the HTTP library, the body
// reader, the route and its answer. The server is started anew every kRunsPerServer runs, so
// what the runs add (posts, members, sessions, the log) stays bounded.

#include <memory>
#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "server/DemoServer.h"

namespace fuzzing {

class DemoServerSession {
 public:
  static constexpr int kRunsPerServer = 20000;
  static constexpr const char* kDemoPhone = "13800000001";
  static constexpr const char* kDemoPassword = "demo1234";

  // The session of this process, its server started anew when due.
  static DemoServerSession& next() {
    static std::unique_ptr<DemoServerSession> session;
    static int runs = 0;
    if (!session || ++runs % kRunsPerServer == 0) {
      session.reset();
      session.reset(new DemoServerSession());
    }
    return *session;
  }

  // A POST of `body`; the signed-in member's cookie goes along unless `cookie` names another
  // (an empty one sends none).
  httplib::Result post(const std::string& path, const std::string& body,
                       const std::string& contentType, const std::string* cookie = nullptr) {
    return client_.Post(path.c_str(), headers(cookie), body, contentType.c_str());
  }
  httplib::Result postForm(const std::string& path, const httplib::Params& form) {
    return client_.Post(path.c_str(), headers(nullptr), form);
  }
  httplib::Result get(const std::string& path) { return client_.Get(path.c_str()); }

  // The answer's "Status" when it is a JSON object with one, else "".
  static std::string status(const httplib::Result& result) {
    if (!result) return {};
    const auto answer = nlohmann::json::parse(result->body, nullptr, false);
    return answer.is_object() && answer.contains("Status") && answer["Status"].is_string()
               ? answer["Status"].get<std::string>()
               : std::string();
  }

  mirthly::server::DemoServer& server() { return server_; }
  // "MirthlySession=..." of the signed-in demo account.
  const std::string& cookie() const { return cookie_; }

 private:
  DemoServerSession() : server_(quiet()), client_("127.0.0.1", (server_.start(), server_.port())) {
    client_.set_keep_alive(true);
    client_.set_tcp_nodelay(true);  // a body sent after its head would wait ~40 ms without it
    client_.set_read_timeout(20);
    auto signedIn = client_.Post("/Login/MobileLogin",
                                 httplib::Params{{"phone", kDemoPhone}, {"pwd", kDemoPassword}});
    if (!signedIn || !signedIn->has_header("Set-Cookie")) __builtin_trap();
    const std::string header = signedIn->get_header_value("Set-Cookie");
    cookie_ = header.substr(0, header.find(';'));
  }

  static mirthly::server::DemoServerOptions quiet() {
    mirthly::server::DemoServerOptions options;
    options.console = nullptr;
    options.connectionThreads = 16;
    return options;
  }

  httplib::Headers headers(const std::string* cookie) const {
    const std::string& value = cookie ? *cookie : cookie_;
    httplib::Headers headers;
    if (!value.empty()) headers.emplace("Cookie", value);
    return headers;
  }

  mirthly::server::DemoServer server_;
  httplib::Client client_;
  std::string cookie_;
};

}  // namespace fuzzing
