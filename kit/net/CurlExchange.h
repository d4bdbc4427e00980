#pragma once
// One request over libcurl, hop by hop: configures an easy handle for the current address,
// collects the answer, stores its cookies, and follows redirects itself (so that each hop sends
// the cookies of its own address). Used by the network thread of CurlTransport and, on the
// caller's thread, by its blocking perform(). Not thread-safe: one thread drives it.

#include <curl/curl.h>

#include <array>
#include <atomic>
#include <chrono>
#include <string>

#include "kit/net/HttpTransport.h"

namespace kit {

class CurlExchange {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Next { Done, NextHop };

  // `cancelled` (may be null) is read before each progress report and when the transfer stops.
  CurlExchange(HttpRequest request, HttpTransport::Progress progress,
               const std::atomic<bool>* cancelled);
  ~CurlExchange();
  CurlExchange(const CurlExchange&) = delete;
  CurlExchange& operator=(const CurlExchange&) = delete;

  CURL* handle() const { return easy_; }
  // Configures the handle for the current hop. False (with the result set) when it cannot.
  bool prepare();
  // After libcurl ended the current hop with `code`: stores the cookies of the answer and
  // either prepares the next hop of a redirect (NextHop) or sets the result (Done).
  Next finishHop(CURLcode code);
  // Ends the exchange with an error (time-out or cancel noticed by the driver).
  void fail(int code, std::string message);
  // True when nothing moved for longer than the request's time-out.
  bool idleExpired(Clock::time_point now) const;

  const TransportResult& result() const { return result_; }
  // The URLError code for a transfer that libcurl ended with `code` (`osErrno` from
  // CURLINFO_OS_ERRNO); 0 for CURLE_OK.
  static int urlErrorCode(CURLcode code, long osErrno);
  TransportResult takeResult() { return std::move(result_); }

 private:
  static size_t onWrite(char* data, size_t size, size_t count, void* self);
  static size_t onHeader(char* data, size_t size, size_t count, void* self);
  static int onProgress(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                        curl_off_t ulnow);
  void touch() { lastActivity_ = Clock::now(); }
  bool isCancelled() const { return cancelled_ && cancelled_->load(); }
  void freeHopResources();

  HttpRequest request_;  // the current hop's request (method and body change on 303 and the like)
  HttpTransport::Progress progress_;
  const std::atomic<bool>* cancelled_;
  CURL* easy_ = nullptr;
  curl_slist* headerList_ = nullptr;
  curl_mime* mime_ = nullptr;
  std::string formBody_;
  std::array<char, CURL_ERROR_SIZE> errorBuffer_{};
  Clock::time_point lastActivity_;
  curl_off_t lastDownloaded_ = -1;
  curl_off_t lastUploaded_ = -1;
  bool timedOutInCallback_ = false;
  bool bodyTooLong_ = false;
  int redirects_ = 0;
  TransportResult result_;
};

}  // namespace kit
