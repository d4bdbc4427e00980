/*
 * Performs one blocking GET through the shared transport and turns both a refused address and a
 * status outside 200-299 into an error, so callers only need to test result.error.
 * dataWithContentsOfURL reduces that to the body or nothing.
 */
#include "kit/net/SyncFetch.h"

#include "kit/net/BodyLimits.h"
#include "kit/net/URLComponents.h"

namespace kit {

TransportResult SyncFetch::fetch(const std::string& url, double timeoutSeconds,
                                 const HttpHeaders& headers) {
  // refusalCode returns 0 for an acceptable address, so any nonzero code skips the transport
  // entirely and is reported with status 0.
  if (const int code = URLComponents::refusalCode(url)) {
    TransportResult refused;
    refused.response.url = url;
    refused.error = HttpError{code, url, "Only http and https addresses are fetched", 0};
    return refused;
  }
  HttpRequest request;
  request.method = "GET";
  request.url = url;
  request.headers = headers;
  request.timeoutInterval = timeoutSeconds;
  request.maximumBodyBytes = BodyLimits::downloadBytes();
  TransportResult result = HttpTransport::shared()->perform(request);
  const int status = result.response.statusCode;
  // A transport error keeps its own code; only an answer that arrived, such as a 404 or a 304,
  // becomes BadServerResponse carrying that status.
  if (!result.error && (status < 200 || status >= 300)) {
    result.error = HttpError{URLError::BadServerResponse, result.response.url,
                             "Request failed with HTTP status " + std::to_string(status), status};
  }
  return result;
}

std::optional<std::string> SyncFetch::dataWithContentsOfURL(const std::string& url,
                                                            double timeoutSeconds) {
  TransportResult result = fetch(url, timeoutSeconds);
  // The body of a failed answer, such as a 500 error page, is dropped along with the error.
  if (result.error) return std::nullopt;
  return std::move(result.response.body);
}

}  // namespace kit
