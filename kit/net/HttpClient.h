#pragma once
// The HTTP client the app and kit use. A client holds the settings of its requests (headers,
// time-out); each call starts one request on the shared transport (HttpTransport::shared()) and
// returns its handle. Completions run on the main run loop; a GET's progress may run on the
// network thread (hop to the main thread before touching a view). A request runs to its end even
// when the client object is gone.
//
//   kit::HttpClient client;
//   client.setValueForHTTPHeaderField(userAgent, "User-Agent");
//   client.setTimeoutInterval(15);
//   client.POST(url, {{"id", "5"}, {"type", "1"}},
//               [](const kit::Record& answer) { /* answer may be nullptr: empty body */ },
//               [](const kit::HttpError& error) { /* error.code == kit::URLError::TimedOut */ });
//
// Errors: the transport's codes (URLError: -1001 timed out, -1004 cannot connect to the host,
// -1009 not connected to the network, -1003 host not found, -999 cancelled, ...), and from the
// answer readers -1011 for an HTTP status outside 200-299, -1016 for an answer the JSON reader does
// not accept by its label, kJsonReadingErrorCode for a body that is not a JSON object.
//
// Cookies: every request sends the cookies of CookieStorage::shared() for its address and stores
// the cookies of the answer there.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Values.h"
#include "kit/net/HttpError.h"
#include "kit/net/HttpRequest.h"
#include "kit/net/HttpResponse.h"
#include "kit/net/HttpTask.h"
#include "kit/net/HttpTransport.h"

namespace kit {

class HttpClient {
 public:
  // Seconds of inactivity after which a request fails with URLError::TimedOut, unless
  // setTimeoutInterval() says otherwise: a minute, long enough for a slow mobile network.
  static constexpr double kDefaultTimeoutInterval = 60.0;
  // The deepest nesting of arrays and objects an answer may have. Records are copied, written and
  // drawn by recursive code, so an answer nested deeper (a few hundred kilobytes suffice for
  // 100,000 levels) is refused as unreadable; the server's answers nest a handful of levels.
  static constexpr int kMaximumJsonDepth = 256;

  // The parsed JSON answer; nullptr when the body was empty ("no answer object").
  using JsonSuccess = std::function<void(const Record& answer)>;
  using Failure = std::function<void(const HttpError& error)>;
  // Bytes received so far and the expected total (-1 while unknown). May run on the network thread.
  using Progress = HttpTransport::Progress;
  // `error` is nullptr on success; on failure `response` holds whatever answer arrived.
  using DataCompletion = std::function<void(const HttpResponse& response, const HttpError* error)>;

  HttpClient() = default;

  // Sets (or with an empty value removes) a header sent with every request of this client.
  void setValueForHTTPHeaderField(const std::string& value, const std::string& field);
  void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }
  double timeoutInterval() const { return timeoutInterval_; }
  // Requests that change something on the server go out at most once (HttpRequest::sendOnce).
  void setSendsOnce(bool once) { sendsOnce_ = once; }
  const HttpHeaders& headers() const { return headers_; }

  // application/x-www-form-urlencoded POST (an empty `params` sends an empty form); the answer is
  // read as JSON (readJsonAnswer).
  std::shared_ptr<HttpTask> POST(const std::string& url, const FormFields& params,
                                 JsonSuccess success, Failure failure);
  // multipart/form-data POST of text fields and file parts; the answer is read as JSON.
  std::shared_ptr<HttpTask> POSTMultipart(const std::string& url, std::vector<MultipartPart> parts,
                                          JsonSuccess success, Failure failure);
  // GET of raw bytes. An HTTP status outside 200-299 is a failure (-1011) that still carries the
  // response.
  std::shared_ptr<HttpTask> GET(const std::string& url, Progress progress,
                                DataCompletion completion);

  // The JSON answer reader: an HTTP status outside 200-299 (400 and more, or a redirect that
  // could not be followed) fails with -1011; an empty (or all-blank) body gives a nullptr
  // answer; any other body must be labelled application/json, text/json, text/javascript or
  // text/html (else -1016) and parse as a JSON object (else kJsonReadingErrorCode: "null", "1",
  // "\"y\"" and "[]" fail too) of at most kMaximumJsonDepth nested arrays and objects (a deeper
  // one fails as kJsonReadingErrorCode too). Returns the error, or nullopt with `answer` set.
  static std::optional<HttpError> readJsonAnswer(const HttpResponse& response, Record& answer);

 private:
  HttpRequest makeRequest(std::string method, const std::string& url) const;

  HttpHeaders headers_;
  double timeoutInterval_ = kDefaultTimeoutInterval;
  bool sendsOnce_ = false;
};

}  // namespace kit
