#include "server/DemoServer.h"

#include <strings.h>
#include <sys/socket.h>
#include <chrono>
#include <cstdlib>
#include <iostream>

#include <httplib.h>

#include "kit/foundation/FreedMemory.h"
#include "server/AccountRoutes.h"
#include "server/BodyReader.h"
#include "server/ConnectionCloser.h"
#include "server/ConnectionStream.h"
#include "server/ControlRoutes.h"
#include "server/DemoHttpServer.h"
#include "server/ItemRoutes.h"
#include "server/JsonFields.h"
#include "server/ListRoutes.h"
#include "server/MediaRoutes.h"
#include "server/PageRoutes.h"
#include "server/PostRoutes.h"
#include "server/RouteTable.h"
#include "server/ServerState.h"
#include "server/SiteRoutes.h"
#include "server/WorkerPool.h"

namespace mirthly::server {

namespace {

constexpr const char* kLoopback = "127.0.0.1";

// Requests a connection may carry before it is closed: keep-alive clients reuse their connection
// rather than open a new one every few requests (the library's default is 5).
constexpr size_t kRequestsPerConnection = 1000;

bool isControlPath(const std::string& path) { return path.rfind("/__", 0) == 0; }

// A request at least this large hands the memory it took back to the system when it ends. (A
// form of 256 KiB may hold 50,000 fields, which the library, the body reader and the request
// log each copy: some 25 MB the malloc pools would otherwise keep.)
constexpr size_t kLargeBody = size_t{256} << 10;

// The HTTP library's connection queue, served by a pool that grows while every thread is busy.
class GrowingTaskQueue : public httplib::TaskQueue {
 public:
  GrowingTaskQueue(size_t maxThreads, std::function<void(size_t)> stalled)
      : pool_(maxThreads, std::move(stalled)) {}
  // Set on a connection's thread when a large request has come in on it.
  static inline thread_local bool trimWanted_ = false;
  void enqueue(std::function<void()> job) override {
    pool_.enqueue([job = std::move(job)] {
      job();
      // A large body and the fields parsed from it were copied several times over; the malloc
      // pool they came from keeps that memory unless it is handed back once the connection
      // (and its request) is gone.
      if (trimWanted_) kit::giveBackFreedMemory();
      trimWanted_ = false;
    });
  }
  void shutdown() override { pool_.shutdown(); }

 private:
  WorkerPool pool_;
};

}  // namespace

void DemoServerOptions::printLine(const std::string& line) {
  std::cout << "[mirthly-server] " << line << std::endl;
}

DemoServer::DemoServer(DemoServerOptions options)
    : options_(std::move(options)),
      state_(std::make_unique<ServerState>(ServerState::now())),
      http_(std::make_unique<DemoHttpServer>(options_.limits)) {
  state_->console = options_.console;
  state_->images.limitUploads(options_.uploadBytes);
}

DemoServer::~DemoServer() { stop(); }

std::string DemoServer::baseUrl() const {
  return "http://" + std::string(kLoopback) + ":" + std::to_string(port_);
}

void DemoServer::installHooks() {
  ServerState& state = *state_;
  httplib::Server& http = *http_;

  // Requests no route takes are logged too, so a test sees a wrong path.
  // (Routed answers always carry a body; the library's own refusals come without one.)
  // A request whose head or body took too long never arrived: it is refused as late, unlogged.
  // A head refused before routing (a line too long, no request line) was not read to its end:
  // what follows it on the connection is no request, so the refusal is the connection's last
  // answer, and nothing after it can be answered out of turn.
  http.set_error_handler(httplib::Server::HandlerWithResponse(
      [&state](const httplib::Request& req, httplib::Response& res) {
        ConnectionStream* connection = ConnectionStream::current();
        if (connection && connection->phase() == ConnectionStream::Phase::Head &&
            !connection->finished()) {
          connection->finish();
          res.set_header("Connection", "close");
        }
        if (connection && connection->expired()) {
          res.status = 408;
        } else if (res.body.empty() && !isControlPath(req.path)) {
          RouteTable::logUnrouted(state, req);
        }
        return httplib::Server::HandlerResponse::Unhandled;
      }));

  // The head has arrived; the body is read after this, by the route. A body declared beyond
  // what the server takes is refused here, before the client sends it.
  http.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    if (const int refusal = BodyReader::refusalForHead(req)) {
      BodyReader::refuse(res, refusal);
      return httplib::Server::HandlerResponse::Handled;
    }
    const size_t length =
        std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10);
    if (ConnectionStream* connection = ConnectionStream::current()) {
      const bool chunked =
          strcasecmp(req.get_header_value("Transfer-Encoding").c_str(), "chunked") == 0;
      connection->beginBody(chunked ? std::nullopt : std::optional<size_t>(length));
    }
    if (length >= kLargeBody) GrowingTaskQueue::trimWanted_ = true;
    return httplib::Server::HandlerResponse::Unhandled;
  });

  http.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, const std::exception_ptr&) {
        res.status = 500;
        res.set_content(fields::dump(Json{{"Status", "n"}, {"Info", "服务器开小差了"}}),
                        "application/json; charset=utf-8");
      });
}

bool DemoServer::start() {
  if (started_) return false;
  started_ = true;
  http_->set_tcp_nodelay(true);  // keep-alive requests stall ~40 ms without it
  // With every thread taken (by slow clients, say), as many connections as wait are closed,
  // those that have held their thread longest without an answer first, so a request arriving
  // meanwhile is still answered.
  http_->new_task_queue = [this] {
    return new GrowingTaskQueue(options_.connectionThreads,
                                [this](size_t waiting) { http_->closeLongestHeld(waiting); });
  };
  http_->set_payload_max_length(BodyReader::kMaxBytes);
  http_->set_keep_alive_max_count(kRequestsPerConnection);
  // Address reuse only: the library's default also shares the port with any other process
  // that asks (SO_REUSEPORT), so a second server on a taken port would start and split the
  // requests with the first instead of failing.
  int listening = -1;
  http_->set_socket_options([&listening](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listening = sock;
  });
  installHooks();
  RouteTable routes(*http_, *state_);
  ListRoutes::install(routes, *state_);
  ItemRoutes::install(routes, *state_);
  AccountRoutes::install(routes, *state_);
  SiteRoutes::install(routes, *state_);
  PostRoutes::install(routes, *state_);
  PageRoutes::install(routes, *state_);
  MediaRoutes::install(routes, *state_);
  ControlRoutes::install(*http_, *state_);

  const int bound = options_.port == 0 ? http_->bind_to_any_port(kLoopback)
                    : http_->bind_to_port(kLoopback, options_.port) ? options_.port
                                                                    : -1;
  if (bound <= 0) return false;
  // The library listens with a queue of 5 connections not yet accepted. Clients that connect
  // in a crowd (hundreds of keep-alive clients, slow clients closed and coming back) overflow
  // it, and each connection dropped there waits 1, 3 or 7 s for its retry; a queue as long as
  // the connections served at once takes them all. (Listening again only changes the queue.)
  if (listening >= 0) ::listen(listening, static_cast<int>(2 * options_.connectionThreads));
  port_ = bound;
  state_->port = bound;
  thread_ = std::thread([this] { http_->listen_after_bind(); });
  // stop() only reaches a server that is running: wait until the accept loop has begun.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!http_->is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  state_->say("listening on " + baseUrl());
  return true;
}

void DemoServer::stop() {
  if (!thread_.joinable() || stopped_) return;
  stopped_ = true;
  state_->stopWaiting();
  http_->stop();
  ConnectionCloser::closeAll(port_);
  thread_.join();
}

std::optional<std::string> DemoServer::lastSmsCode(const std::string& phone) {
  auto lock = state_->lock();
  return state_->members.lastCode(phone);
}

}  // namespace mirthly::server
