#include "ImageServer.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <httplib.h>

namespace mediatest {

ImageServer::ImageServer() : server_(std::make_unique<httplib::Server>()) {
  server_->set_tcp_nodelay(true);
  // One request per connection: stop() then need not wait out idle keep-alive connections.
  server_->set_keep_alive_max_count(1);
  server_->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    Answer answer;
    {
      std::lock_guard lock(mutex_);
      ++counts_[request.path];
      auto it = answers_.find(request.path);
      if (it == answers_.end()) {
        response.status = 404;
        response.set_content("not found", "text/plain");
        return;
      }
      if (it->second.failuresLeft > 0) {
        --it->second.failuresLeft;
        response.status = it->second.failureStatus;
        response.set_content("failure", "text/plain");
        return;
      }
      answer = it->second;
    }
    response.status = answer.status;
    auto body = std::make_shared<std::string>(std::move(answer.body));
    const bool held = answer.held;
    // Sent in pieces, so that the client sees several progress reports.
    response.set_content_provider(
        body->size(), answer.contentType,
        [this, body, held](size_t offset, size_t length, httplib::DataSink& sink) {
          if (held && offset >= 1024) {
            std::unique_lock lock(mutex_);
            released_.wait_for(lock, std::chrono::seconds(10), [this] { return isReleased_; });
          }
          const size_t limit = held && offset < 1024 ? 1024 - offset : size_t{16} * 1024;
          const size_t piece = std::min(length, limit);
          return sink.write(body->data() + offset, piece);
        });
  });
  port_ = server_->bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // The socket is bound and listening already: requests made before the thread runs wait in
  // its backlog. stop() only reaches a server whose accept loop runs: wait for it, so that a
  // test ending at once cannot stop it too early and wait for its thread forever.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

ImageServer::~ImageServer() {
  release();
  server_->stop();
  thread_.join();
}

std::string ImageServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void ImageServer::serve(const std::string& path, std::string body, std::string contentType,
                        int status) {
  std::lock_guard lock(mutex_);
  Answer& a = answers_[path];
  a.body = std::move(body);
  a.contentType = std::move(contentType);
  a.status = status;
}

void ImageServer::failFirst(const std::string& path, int times, int status) {
  std::lock_guard lock(mutex_);
  answers_[path].failuresLeft = times;
  answers_[path].failureStatus = status;
}

void ImageServer::hold(const std::string& path) {
  std::lock_guard lock(mutex_);
  answers_[path].held = true;
  isReleased_ = false;
}

void ImageServer::release() {
  {
    std::lock_guard lock(mutex_);
    isReleased_ = true;
  }
  released_.notify_all();
}

int ImageServer::requestCount(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = counts_.find(path);
  return it == counts_.end() ? 0 : it->second;
}

}  // namespace mediatest
