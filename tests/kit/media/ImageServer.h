#pragma once
// A real HTTP server on a free loopback port for the image loader tests. Answers are set per
// path; a held path sends its first kilobyte and then waits for release(). Counts requests.

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace mediatest {

class ImageServer {
 public:
  ImageServer();
  ~ImageServer();
  ImageServer(const ImageServer&) = delete;
  ImageServer& operator=(const ImageServer&) = delete;

  std::string url(const std::string& path) const;
  void serve(const std::string& path, std::string body, std::string contentType = "image/png",
             int status = 200);
  // The first `times` requests of `path` get `status` with a short text body.
  void failFirst(const std::string& path, int times, int status);
  // `path` sends its first kilobyte, then waits until release() before sending the rest.
  void hold(const std::string& path);
  void release();
  int requestCount(const std::string& path) const;

 private:
  struct Answer {
    std::string body;
    std::string contentType;
    int status = 200;
    int failuresLeft = 0;
    int failureStatus = 500;
    bool held = false;
  };

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool isReleased_ = false;
  std::map<std::string, Answer> answers_;
  std::map<std::string, int> counts_;
};

}  // namespace mediatest
