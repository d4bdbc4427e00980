#include "kit/net/HttpClient.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "kit/net/AsciiCase.h"

namespace kit {

namespace {

bool isSuccessStatus(int status) { return status >= 200 && status < 300; }

HttpError statusError(const HttpResponse& response) {
  return HttpError{URLError::BadServerResponse, response.url,
                   "Request failed with HTTP status " + std::to_string(response.statusCode),
                   response.statusCode};
}

bool isBlank(std::string_view body) {
  return std::all_of(body.begin(), body.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// Whether the arrays and objects of JSON text `text` nest more than `limit` deep. Counted on the
// bytes before parsing (the parser's own depth callback makes reading a long list quadratic): in
// JSON a bracket or brace outside a string opens or closes a level, and inside a string a
// backslash escapes the next byte. For text that is not JSON the answer does not matter, as the
// parser refuses it anyway.
bool nestsDeeperThan(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

}  // namespace

void HttpClient::setValueForHTTPHeaderField(const std::string& value, const std::string& field) {
  std::erase_if(headers_, [&](const auto& h) { return ascii::equalsIgnoringCase(h.first, field); });
  if (!value.empty()) headers_.emplace_back(field, value);
}

HttpRequest HttpClient::makeRequest(std::string method, const std::string& url) const {
  HttpRequest request;
  request.method = std::move(method);
  request.url = url;
  request.headers = headers_;
  request.timeoutInterval = timeoutInterval_;
  request.sendOnce = sendsOnce_;
  // A POST's answer is the API's JSON; a GET fetches a picture or another file.
  request.maximumBodyBytes =
      request.method == "POST" ? BodyLimits::apiAnswerBytes() : BodyLimits::downloadBytes();
  return request;
}

static HttpTransport::Completion jsonCompletion(HttpClient::JsonSuccess success,
                                                HttpClient::Failure failure) {
  return [success = std::move(success), failure = std::move(failure)](const TransportResult& r) {
    if (r.error) {
      if (failure) failure(*r.error);
      return;
    }
    Record answer;
    if (auto error = HttpClient::readJsonAnswer(r.response, answer)) {
      if (failure) failure(*error);
      return;
    }
    if (success) success(answer);
  };
}

std::shared_ptr<HttpTask> HttpClient::POST(const std::string& url, const FormFields& params,
                                           JsonSuccess success, Failure failure) {
  HttpRequest request = makeRequest("POST", url);
  request.body = HttpRequest::Body::Form;
  request.form = params;
  return HttpTransport::shared()->start(std::move(request), {},
                                        jsonCompletion(std::move(success), std::move(failure)));
}

std::shared_ptr<HttpTask> HttpClient::POSTMultipart(const std::string& url,
                                                    std::vector<MultipartPart> parts,
                                                    JsonSuccess success, Failure failure) {
  HttpRequest request = makeRequest("POST", url);
  request.body = HttpRequest::Body::Multipart;
  request.parts = std::move(parts);
  return HttpTransport::shared()->start(std::move(request), {},
                                        jsonCompletion(std::move(success), std::move(failure)));
}

std::shared_ptr<HttpTask> HttpClient::GET(const std::string& url, Progress progress,
                                          DataCompletion completion) {
  HttpRequest request = makeRequest("GET", url);
  return HttpTransport::shared()->start(
      std::move(request), std::move(progress),
      [completion = std::move(completion)](const TransportResult& r) {
        if (!completion) return;
        if (r.error) {
          completion(r.response, &*r.error);
        } else if (!isSuccessStatus(r.response.statusCode)) {
          HttpError error = statusError(r.response);
          completion(r.response, &error);
        } else {
          completion(r.response, nullptr);
        }
      });
}

std::optional<HttpError> HttpClient::readJsonAnswer(const HttpResponse& response, Record& answer) {
  answer = nullptr;
  if (!isSuccessStatus(response.statusCode)) return statusError(response);
  if (isBlank(response.body)) return std::nullopt;

  static const std::array<std::string_view, 4> kAcceptable = {"application/json", "text/json",
                                                              "text/javascript", "text/html"};
  const std::string mime = response.mimeType();
  if (std::find(kAcceptable.begin(), kAcceptable.end(), mime) == kAcceptable.end()) {
    return HttpError{URLError::CannotDecodeContentData, response.url,
                     "Request failed: unacceptable content-type: " +
                         (mime.empty() ? std::string("(none)") : mime),
                     response.statusCode};
  }
  if (nestsDeeperThan(response.body, kMaximumJsonDepth)) {
    return HttpError{
        kJsonReadingErrorCode, response.url,
        "The answer nests deeper than " + std::to_string(kMaximumJsonDepth) + " levels",
        response.statusCode};
  }
  Json parsed = Json::parse(response.body, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) {
    return HttpError{kJsonReadingErrorCode, response.url, "The answer is not valid JSON",
                     response.statusCode};
  }
  // Every answer of the server is an object; a bare value ("null", "1", "[]") is as unreadable
  // as broken JSON and must not reach a success handler that reads keys from it.
  if (!parsed.is_object()) {
    return HttpError{kJsonReadingErrorCode, response.url, "The answer is not a JSON object",
                     response.statusCode};
  }
  answer = makeRecord(std::move(parsed));
  return std::nullopt;
}

}  // namespace kit
