// Header lines over the wire both ways: a request header whose name or value would end its line
// early is never sent, so it cannot smuggle a header (or a request) of its own in; and an answer's
// header line holding a bare CR (libcurl ends lines at LF alone) reaches its readers with a space
// there, so nothing read from it, a cookie sent back included, can split a line later.

#include <gtest/gtest.h>

#include <string>

#include "kit/net/AsciiCase.h"
#include "kit/net/CookieStorage.h"
#include "kit/net/CurlTransport.h"
#include "tests/kit/net/LoopbackPeers.h"

namespace kit {
namespace {

using testing::RecordingPeer;

TEST(RequestHeaderTest, AHeaderHoldingALineBreakIsNeverSentAndInjectsNothing) {
  CookieStorage::shared().deleteAllCookies();
  struct Case {
    const char* name;
    std::string field;
    std::string value;
    bool sent;  // as "field: value" on a line of its own
  };
  const Case cases[] = {
      {"a colon in the value", "X-Probe", "12:30:00", true},
      {"CR LF in the value", "X-Probe", "a\r\nX-Injected: 1", false},
      {"LF in the value", "X-Probe", "a\nX-Injected: 1", false},
      {"CR in the value", "X-Probe", "a\rX-Injected: 1", false},
      {"a value ending in CR LF", "X-Probe", "a\r\n", false},
      {"CR LF in the name", "X-Probe\r\nX-Injected", "1", false},
      {"LF in the name", "X-Probe\nX-Injected", "1", false},
      {"a colon in the name", "X-Probe: X-Injected", "1", false},
      {"the head ended early", "X-Probe", "a\r\n\r\nGET /smuggled HTTP/1.1", false},
  };
  RecordingPeer peer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpRequest request;
    request.url = peer.url("/echo");
    request.timeoutInterval = 5;
    request.headers = {{"X-Before", "kept"}, {c.field, c.value}, {"X-After", "kept"}};
    const TransportResult result = CurlTransport::shared()->perform(request);
    ASSERT_FALSE(result.error) << result.error->message;
    EXPECT_EQ(result.response.statusCode, 200);

    const std::string head = peer.heads().back();
    // The request went out whole, with the headers around the bad one.
    EXPECT_EQ(head.rfind("GET /echo HTTP/1.1\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("\r\nX-Before: kept\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nX-After: kept\r\n"), std::string::npos) << head;
    const std::string lowered = ascii::lowered(head);
    EXPECT_EQ(lowered.find("x-injected"), std::string::npos) << head;
    EXPECT_EQ(lowered.find("smuggled"), std::string::npos) << head;
    if (c.sent) {
      EXPECT_NE(head.find("\r\n" + c.field + ": " + c.value + "\r\n"), std::string::npos) << head;
    } else {
      EXPECT_EQ(lowered.find("x-probe"), std::string::npos) << head;
    }
    // Every line of the head ends in CR LF, and it ends once.
    EXPECT_EQ(head.find("\r\n\r\n"), head.size() - 4) << head;
    for (std::size_t at = head.find_first_of("\r\n"); at != std::string::npos;
         at = head.find_first_of("\r\n", at + 2)) {
      ASSERT_EQ(head.compare(at, 2, "\r\n"), 0) << head;
    }
  }
  EXPECT_EQ(peer.heads().size(), std::size(cases));
}

TEST(RequestHeaderTest, AnAnswerHeaderHoldingABareCarriageReturnIsReadWithASpaceThere) {
  CookieStorage::shared().deleteAllCookies();
  RecordingPeer peer(
      "HTTP/1.1 200 OK\r\n"
      "X-Note: a\rX-Injected: 1\r\n"
      "Set-Cookie: sid=s1\rX-Injected: 1; Path=/\r\n"
      "Content-Type: text/plain\r\n"
      "Content-Length: 2\r\n"
      "Connection: close\r\n\r\nok");
  HttpRequest request;
  request.url = peer.url("/answer");
  request.timeoutInterval = 5;
  const TransportResult result = CurlTransport::shared()->perform(request);
  ASSERT_FALSE(result.error) << result.error->message;
  EXPECT_EQ(result.response.body, "ok");
  EXPECT_EQ(result.response.header("X-Note"), "a X-Injected: 1");
  EXPECT_EQ(result.response.header("X-Injected"), "");
  EXPECT_EQ(result.response.mimeType(), "text/plain");
  for (const auto& [field, value] : result.response.headers) {
    EXPECT_EQ(field.find_first_of("\r\n"), std::string::npos) << field;
    EXPECT_EQ(value.find_first_of("\r\n"), std::string::npos) << value;
  }
  const std::string cookies = CookieStorage::shared().cookieHeaderForURL(request.url);
  EXPECT_EQ(cookies.find_first_of("\r\n"), std::string::npos) << cookies;
  CookieStorage::shared().deleteAllCookies();
}

}  // namespace
}  // namespace kit
