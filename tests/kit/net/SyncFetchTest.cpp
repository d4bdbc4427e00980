// The blocking fetch and the mapping of libcurl's results to the app's error codes.

#include <gtest/gtest.h>

#include <curl/curl.h>
#include <cerrno>

#include "kit/net/CookieStorage.h"
#include "kit/net/CurlTransport.h"
#include "kit/net/SyncFetch.h"
#include "tests/kit/net/LoopbackPeers.h"

namespace kit {
namespace {

using testing::LoopbackServer;
using testing::LoopbackSocket;

TEST(SyncFetchTest, RefusesEverySchemeButHttpWithoutSendingAnything) {
  // The list covers schemes other than http, a relative path and an empty string, and no peer
  // exists to receive anything.
  for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/versioninfo.json",
                          "ioscallback://enterDetail", "/update/ios/versioninfo.json", ""}) {
    SCOPED_TRACE(url);
    const TransportResult result = SyncFetch::fetch(url, 1);
    ASSERT_TRUE(result.error);
    // Each of these URLs may be refused with either code.
    EXPECT_TRUE(result.error->code == URLError::UnsupportedURL ||
                result.error->code == URLError::BadURL);
    EXPECT_EQ(result.response.body, "");
    // The data call gives an empty optional where fetch gives an error.
    EXPECT_FALSE(SyncFetch::dataWithContentsOfURL(url, 1));
  }
}

TEST(SyncFetchTest, FetchesOnTheCallingThreadWithCookiesAndHonoursItsTimeout) {
  CookieStorage::shared().deleteAllCookies();
  LoopbackServer server;
  std::string cookie;
  server.routes().Get("/update/ios/versioninfo.json",
                      [&](const httplib::Request& req, httplib::Response& res) {
                        cookie = req.get_header_value("Cookie");
                        res.set_content("{\"version\":\"2.0\"}", "application/json");
                      });
  server.start();
  HTTPCookie session{"sid", "s1", "127.0.0.1", "/", std::nullopt, false, true};
  ASSERT_TRUE(CookieStorage::shared().setCookie(session));

  std::optional<std::string> body;
  // The fetch runs on a thread other than the main one and is joined before the checks, so it
  // needs no turn of the main loop to finish.
  std::thread background([&] {
    body = SyncFetch::dataWithContentsOfURL(server.url("/update/ios/versioninfo.json"), 5);
  });
  background.join();
  ASSERT_TRUE(body);
  EXPECT_EQ(*body, "{\"version\":\"2.0\"}");
  EXPECT_EQ(cookie, "sid=s1");

  LoopbackSocket silent(/*listen=*/true);
  const auto started = std::chrono::steady_clock::now();
  // The silent peer's connection completes but no answer ever comes, so only the half-second
  // timeout ends the fetch.
  const TransportResult stalled = SyncFetch::fetch(silent.url("/versioninfo.json"), 0.5);
  ASSERT_TRUE(stalled.error);
  EXPECT_EQ(stalled.error->code, URLError::TimedOut);
  // The three-second bound leaves slack over the 0.5 s timeout while still showing that the
  // timeout was honoured.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 3);

  LoopbackSocket closed(/*listen=*/false);
  // Closing the bound socket leaves a port with no listener, so the connection is refused.
  closed.close();
  const TransportResult refused = SyncFetch::fetch(closed.url("/versioninfo.json"), 5);
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->code, URLError::CannotConnectToHost);
  CookieStorage::shared().deleteAllCookies();
}

// Results that a loopback peer cannot produce (no name service, no route) are checked here.
TEST(CurlTransportTest, MapsLibcurlResultsToTheAppsErrorCodes) {
  struct Case {
    CURLcode code;
    long osErrno;
    int expected;
  };
  // CURLE_COULDNT_CONNECT maps to three codes depending on errno: ENETUNREACH means no internet
  // and ETIMEDOUT a timeout. A result with no entry of its own, such as CURLE_OUT_OF_MEMORY, gives
  // Unknown, and CURLE_OK gives 0.
  const Case cases[] = {
      {CURLE_OK, 0, 0},
      {CURLE_COULDNT_CONNECT, ECONNREFUSED, URLError::CannotConnectToHost},
      {CURLE_COULDNT_CONNECT, EHOSTUNREACH, URLError::CannotConnectToHost},
      {CURLE_COULDNT_CONNECT, ENETUNREACH, URLError::NotConnectedToInternet},
      {CURLE_COULDNT_CONNECT, ETIMEDOUT, URLError::TimedOut},
      {CURLE_OPERATION_TIMEDOUT, 0, URLError::TimedOut},
      {CURLE_COULDNT_RESOLVE_HOST, 0, URLError::CannotFindHost},
      {CURLE_ABORTED_BY_CALLBACK, 0, URLError::Cancelled},
      {CURLE_GOT_NOTHING, 0, URLError::NetworkConnectionLost},
      {CURLE_RECV_ERROR, ECONNRESET, URLError::NetworkConnectionLost},
      {CURLE_WEIRD_SERVER_REPLY, 0, URLError::BadServerResponse},
      {CURLE_BAD_CONTENT_ENCODING, 0, URLError::CannotDecodeContentData},
      {CURLE_UNSUPPORTED_PROTOCOL, 0, URLError::UnsupportedURL},
      {CURLE_PEER_FAILED_VERIFICATION, 0, URLError::ServerCertificateUntrusted},
      {CURLE_OUT_OF_MEMORY, 0, URLError::Unknown},
  };
  for (const Case& c : cases) {
    // Prints libcurl's text and the errno with each failure, so a wrong row is easy to find.
    EXPECT_EQ(CurlTransport::urlErrorCode(c.code, c.osErrno), c.expected)
        << curl_easy_strerror(c.code) << " errno " << c.osErrno;
  }
}

}  // namespace
}  // namespace kit
