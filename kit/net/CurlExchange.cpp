/*
 * Drives one HTTP request through a libcurl easy handle, one hop at a time. prepare() resets the
 * handle and sets the options, headers, cookies and body for the current address. libcurl then
 * calls onHeader, onWrite and onProgress, which fill the result and record the last activity.
 * finishHop() reads the status, maps a libcurl failure to a URLError code, stores the answer's
 * cookies and, on a redirect, rewrites the request and calls prepare() again. The header list,
 * mime data and form body belong to the exchange and must last until the hop ends, so they are
 * freed only when the next hop is prepared or the exchange is destroyed.
 */
#include "kit/net/CurlExchange.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>

#include "kit/net/AsciiCase.h"
#include "kit/net/CookieStorage.h"
#include "kit/net/URLComponents.h"

namespace kit {

namespace {

// Counted over all hops of one exchange: the first redirect makes the count 1, and the eleventh
// makes it 11, which fails with HTTPTooManyRedirects.
constexpr int kMaximumRedirects = 10;

// Only these statuses are followed, and only when libcurl also reports a non-empty redirect
// address; any other status, such as 300 or 304, ends the exchange with its own answer.
bool isRedirectStatus(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

// The code is chosen by libcurl's result alone, except for a failed connect, where the OS errno
// refines it: ENETUNREACH or ENETDOWN means no network, ETIMEDOUT a time-out, and anything else an
// unreachable host. Results not listed map to Unknown.
int CurlExchange::urlErrorCode(CURLcode code, long osErrno) {
  switch (code) {
    case CURLE_OK:
      return 0;
    case CURLE_COULDNT_CONNECT:
      if (osErrno == ENETUNREACH || osErrno == ENETDOWN) return URLError::NotConnectedToInternet;
      if (osErrno == ETIMEDOUT) return URLError::TimedOut;
      return URLError::CannotConnectToHost;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return URLError::CannotFindHost;
    case CURLE_OPERATION_TIMEDOUT:
      return URLError::TimedOut;
    case CURLE_ABORTED_BY_CALLBACK:
      return URLError::Cancelled;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
      return URLError::NetworkConnectionLost;
    case CURLE_WEIRD_SERVER_REPLY:
      return URLError::BadServerResponse;
    case CURLE_BAD_CONTENT_ENCODING:
      return URLError::CannotDecodeContentData;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return URLError::UnsupportedURL;
    case CURLE_URL_MALFORMAT:
      return URLError::BadURL;
    case CURLE_TOO_MANY_REDIRECTS:
      return URLError::HTTPTooManyRedirects;
    case CURLE_SSL_CONNECT_ERROR:
      return URLError::SecureConnectionFailed;
    case CURLE_PEER_FAILED_VERIFICATION:
      return URLError::ServerCertificateUntrusted;
    default:
      return URLError::Unknown;
  }
}

// The easy handle is made once and reused for every hop; a failed init is reported only when
// prepare() runs. touch() gives lastActivity_ a value before any hop starts.
CurlExchange::CurlExchange(HttpRequest request, HttpTransport::Progress progress,
                           const std::atomic<bool>* cancelled)
    : request_(std::move(request)), progress_(std::move(progress)), cancelled_(cancelled) {
  easy_ = curl_easy_init();
  touch();
}

// Frees the last hop's header list and mime data before the handle that refers to them.
CurlExchange::~CurlExchange() {
  freeHopResources();
  if (easy_) curl_easy_cleanup(easy_);
}

// Both libcurl free functions accept null, so this can run before the first hop and twice in a
// row.
void CurlExchange::freeHopResources() {
  curl_slist_free_all(headerList_);
  headerList_ = nullptr;
  curl_mime_free(mime_);
  mime_ = nullptr;
}

// Keeps the status code of the last answer seen, so a failure after headers arrived still reports
// it; the URL is that of the current hop.
void CurlExchange::fail(int code, std::string message) {
  result_.error = HttpError{code, request_.url, std::move(message), result_.response.statusCode};
}

// A zero or negative timeoutInterval means 60 seconds. For example, with 30 seconds, a transfer
// whose last header, body chunk or progress change was 30.5 s ago has expired.
bool CurlExchange::idleExpired(Clock::time_point now) const {
  const double limit = request_.timeoutInterval > 0 ? request_.timeoutInterval : 60.0;
  return std::chrono::duration<double>(now - lastActivity_).count() > limit;
}

// Each call clears the result, error included, so the headers and body of a redirect answer never
// reach the final result.
bool CurlExchange::prepare() {
  result_ = TransportResult{};
  result_.response.url = request_.url;
  if (!easy_) {
    fail(URLError::Unknown, "libcurl could not make a handle");
    return false;
  }
  // refusalCode gives 0 for an acceptable address; any other code ends the exchange before libcurl
  // sees the URL.
  if (const int refused = URLComponents::refusalCode(request_.url)) {
    fail(refused, refused == URLError::BadURL ? "Not an absolute address"
                                              : "Only http and https addresses are fetched");
    return false;
  }

  // The reset drops every option of the previous hop, including method and body, so each hop is
  // configured from scratch below.
  curl_easy_reset(easy_);
  freeHopResources();
  errorBuffer_[0] = '\0';
  // -1 differs from every real byte count, so the first progress callback of a hop always counts
  // as activity.
  lastDownloaded_ = lastUploaded_ = -1;
  timedOutInCallback_ = false;
  bodyTooLong_ = false;
  touch();

  curl_easy_setopt(easy_, CURLOPT_URL, request_.url.c_str());
  curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);
  curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_.data());
  // An empty string makes libcurl offer every encoding it supports and decode the body before
  // onWrite sees it.
  curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "");
  // Redirects are followed in finishHop instead, so that each hop gets its own Cookie header and
  // the kMaximumRedirects limit.
  curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
  // libcurl sends again only what went out on a reused connection; a new one is never retried.
  if (request_.sendOnce) curl_easy_setopt(easy_, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlExchange::onWrite);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlExchange::onHeader);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &CurlExchange::onProgress);
  curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
  // The same time-out, rounded up to whole milliseconds and at least 1 ms, bounds the connect
  // phase: 2.5 s becomes 2500 ms, and 0.0001 s becomes 1 ms.
  const double timeout = request_.timeoutInterval > 0 ? request_.timeoutInterval : 60.0;
  curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(std::max(1.0, std::ceil(timeout * 1000.0))));

  bool hasContentType = false;
  bool hasCookie = false;
  // Fields go out in the request's order. A field with an empty value is written as "Name;", which
  // libcurl sends as an empty header instead of dropping it.
  for (const auto& [field, value] : request_.headers) {
    if (field.empty() || field.find_first_of(":\r\n") != std::string::npos ||
        value.find_first_of("\r\n") != std::string::npos) {
      continue;  // a header that would split the request is never sent
    }
    hasContentType = hasContentType || ascii::equalsIgnoringCase(field, "Content-Type");
    hasCookie = hasCookie || ascii::equalsIgnoringCase(field, "Cookie");
    std::string line = field;
    line += value.empty() ? std::string(";") : ": " + value;
    headerList_ = curl_slist_append(headerList_, line.c_str());
  }
  // Stored cookies are added only when the caller set no Cookie header of its own.
  if (!hasCookie) {
    const std::string cookies = CookieStorage::shared().cookieHeaderForURL(request_.url);
    if (!cookies.empty())
      headerList_ = curl_slist_append(headerList_, ("Cookie: " + cookies).c_str());
  }
  // No "Expect: 100-continue" round trip before larger bodies.
  headerList_ = curl_slist_append(headerList_, "Expect:");

  switch (request_.body) {
    case HttpRequest::Body::Form:
      // formBody_ is a member because CURLOPT_POSTFIELDS keeps only the pointer, which must stay
      // valid until the hop ends.
      formBody_ = request_.encodedForm();
      if (!hasContentType) {
        headerList_ =
            curl_slist_append(headerList_, "Content-Type: application/x-www-form-urlencoded");
      }
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(formBody_.size()));
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, formBody_.data());
      break;
    case HttpRequest::Body::Multipart:
      // A part with a file name is sent as a file, typed application/octet-stream when no type is
      // given.
      mime_ = curl_mime_init(easy_);
      for (const MultipartPart& part : request_.parts) {
        curl_mimepart* p = curl_mime_addpart(mime_);
        curl_mime_name(p, part.name.c_str());
        curl_mime_data(p, part.data.data(), part.data.size());
        if (part.isFile()) {
          curl_mime_filename(p, part.fileName.c_str());
          curl_mime_type(
              p, part.mimeType.empty() ? "application/octet-stream" : part.mimeType.c_str());
        }
      }
      curl_easy_setopt(easy_, CURLOPT_MIMEPOST, mime_);
      break;
    case HttpRequest::Body::None:
      // A POST without a body still sends an empty body, HEAD asks for no body, and any other
      // method but GET is sent by its name.
      if (request_.method == "POST") {
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, "");
      } else if (request_.method == "HEAD") {
        curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
      } else if (request_.method != "GET") {
        curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, request_.method.c_str());
      } else {
        curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
      }
      break;
  }
  // Form and multipart bodies make libcurl send POST, so other methods such as PUT keep their body
  // but are sent under their own name here.
  if (request_.body != HttpRequest::Body::None && request_.method != "POST") {
    curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, request_.method.c_str());
  }
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);
  return true;
}

CurlExchange::Next CurlExchange::finishHop(CURLcode code) {
  long status = 0;
  // A status of 0 means no answer line was read.
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
  result_.response.statusCode = static_cast<int>(status);
  result_.response.url = request_.url;

  if (code != CURLE_OK) {
    long osErrno = 0;
    curl_easy_getinfo(easy_, CURLINFO_OS_ERRNO, &osErrno);
    int mapped = urlErrorCode(code, osErrno);
    // An abort from onProgress counts as a time-out when its idle check fired, and a set cancel
    // flag outranks every other code.
    if (code == CURLE_ABORTED_BY_CALLBACK && timedOutInCallback_) mapped = URLError::TimedOut;
    if (isCancelled()) mapped = URLError::Cancelled;
    // bodyTooLong_ is set when onWrite returned 0, which libcurl reports as a write error. It is
    // reported as too long unless the request was also cancelled.
    if (bodyTooLong_ && !isCancelled()) {
      // Nothing of a cut answer is handed on.
      result_.response.body.clear();
      result_.response.body.shrink_to_fit();
      fail(URLError::DataLengthExceedsMaximum,
           "The answer is longer than " + std::to_string(request_.maximumBodyBytes) + " bytes");
      return Next::Done;
    }
    fail(mapped, errorBuffer_[0] != '\0' ? std::string(errorBuffer_.data())
                                         : std::string(curl_easy_strerror(code)));
    return Next::Done;
  }

  // Cookies are stored for every successful hop, redirect answers included, before the next hop's
  // prepare() reads the store.
  CookieStorage::shared().setCookiesFromResponseHeaders(result_.response.headers, request_.url);

  char* location = nullptr;
  // libcurl resolves the Location header against the current address, so a relative redirect
  // arrives here as an absolute URL.
  curl_easy_getinfo(easy_, CURLINFO_REDIRECT_URL, &location);
  if (isRedirectStatus(status) && location != nullptr && *location != '\0') {
    if (++redirects_ > kMaximumRedirects) {
      fail(URLError::HTTPTooManyRedirects, "Too many redirects");
      return Next::Done;
    }
    // A 303 turns every method except HEAD into a bodiless GET, while 301 and 302 do so only for
    // POST. For example, a PUT answered with 302, or any method answered with 307, is sent again
    // unchanged to the new address.
    const bool toGet = (status == 303 && request_.method != "HEAD") ||
                       ((status == 301 || status == 302) && request_.method == "POST");
    if (toGet) {
      request_.method = "GET";
      request_.body = HttpRequest::Body::None;
      request_.form.clear();
      request_.parts.clear();
      std::erase_if(request_.headers, [](const auto& h) {
        return ascii::equalsIgnoringCase(h.first, "Content-Type");
      });
    }
    // The string is copied into request_ before prepare() resets the handle that owns location.
    request_.url = location;
    // A new address that prepare() refuses, such as a redirect to another scheme, ends the
    // exchange with that refusal.
    return prepare() ? Next::NextHop : Next::Done;
  }
  return Next::Done;
}

size_t CurlExchange::onWrite(char* data, size_t size, size_t count, void* self) {
  auto* exchange = static_cast<CurlExchange*>(self);
  const size_t bytes = size * count;
  exchange->touch();
  // A body longer than the request takes stops the transfer (returning less than was handed over
  // makes libcurl end it), as does a length announced beyond it; a redirect's body is dropped
  // anyway.
  std::string& body = exchange->result_.response.body;
  const std::size_t limit = exchange->request_.maximumBodyBytes;
  curl_off_t announced = -1;
  curl_easy_getinfo(exchange->easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
  // limit - min(limit, size) is the room left and never wraps below zero. For example, with a
  // limit of 1000 and 900 bytes held, 100 bytes remain, so a 200-byte chunk is refused. A
  // Content-Length above the limit is refused at the first chunk, before any byte is kept.
  if (bytes > limit - std::min(limit, body.size()) ||
      (announced > 0 && static_cast<std::uint64_t>(announced) > limit)) {
    exchange->bodyTooLong_ = true;
    return 0;
  }
  body.append(data, bytes);
  // Progress reports the bytes held so far and the announced length, or -1 when it is unknown;
  // nothing is reported for redirect bodies or after a cancel.
  if (exchange->progress_ && !exchange->isCancelled()) {
    long status = 0;
    curl_easy_getinfo(exchange->easy_, CURLINFO_RESPONSE_CODE, &status);
    if (!isRedirectStatus(status)) {
      curl_off_t expected = -1;
      curl_easy_getinfo(exchange->easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
      exchange->progress_(static_cast<std::int64_t>(exchange->result_.response.body.size()),
                          expected < 0 ? -1 : static_cast<std::int64_t>(expected));
    }
  }
  return bytes;
}

size_t CurlExchange::onHeader(char* data, size_t size, size_t count, void* self) {
  auto* exchange = static_cast<CurlExchange*>(self);
  const size_t bytes = size * count;
  exchange->touch();
  std::string_view line(data, bytes);
  if (line.substr(0, 5) == "HTTP/") {
    // A new answer (an interim 1xx or the final one) starts: keep only its headers.
    exchange->result_.response.headers.clear();
    return bytes;
  }
  // A line with nothing before its colon, or with no colon at all, such as the blank line that
  // ends the headers, is dropped.
  const size_t colon = line.find(':');
  if (colon != std::string_view::npos && colon > 0) {
    // libcurl ends a line at LF only: a bare CR (or a NUL) inside it would reach whoever reads
    // the header, and a cookie or value sent back with it would end its line early. Each becomes
    // a space, as HTTP asks of a recipient that keeps the field.
    const auto cleaned = [](std::string_view part) {
      std::string text(ascii::trimmed(part));
      std::replace_if(
          text.begin(), text.end(), [](char c) { return c == '\r' || c == '\0'; }, ' ');
      return text;
    };
    exchange->result_.response.headers.emplace_back(cleaned(line.substr(0, colon)),
                                                    cleaned(line.substr(colon + 1)));
  }
  return bytes;
}

// Only a change in the bytes received or sent counts as activity, so a stalled transfer ages
// toward its time-out. Returning nonzero makes libcurl abort with CURLE_ABORTED_BY_CALLBACK, which
// finishHop then tells apart as a cancel or a time-out.
int CurlExchange::onProgress(void* self, curl_off_t, curl_off_t dlnow, curl_off_t,
                             curl_off_t ulnow) {
  auto* exchange = static_cast<CurlExchange*>(self);
  if (dlnow != exchange->lastDownloaded_ || ulnow != exchange->lastUploaded_) {
    exchange->lastDownloaded_ = dlnow;
    exchange->lastUploaded_ = ulnow;
    exchange->touch();
  }
  if (exchange->isCancelled()) return 1;
  if (exchange->idleExpired(Clock::now())) {
    exchange->timedOutInCallback_ = true;
    return 1;
  }
  return 0;
}

}  // namespace kit
