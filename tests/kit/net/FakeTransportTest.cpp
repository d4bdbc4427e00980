// The fake transport that tests of screens rely on: scripts, clock-driven delays, records.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kit/net/CookieStorage.h"
#include "kit/net/HttpClient.h"
#include "kit/net/SyncFetch.h"
#include "kit/testing/FakeTransport.h"
#include "kit/testing/TestHome.h"

namespace kit {
namespace {

// Tests of the scripted fake transport. Answers and failures are set per method and path and
// delivered only when the test home's clock is advanced past their delay. Every request is
// recorded with its query, headers, form, timeout and cookies. Outcome counts completions so a
// test can see each request end exactly once. Cookies set by scripted answers land in the shared
// store, which TearDown empties.
struct Outcome {
  int calls = 0;
  Record answer;
  std::optional<HttpError> error;
};

// The client is local, yet its request is still recorded and answered later. out is captured by
// reference, so it must outlive every advance.
std::shared_ptr<HttpTask> post(const std::string& url, Outcome& out, double timeout = 60,
                               const FormFields& form = {}) {
  HttpClient client;
  client.setTimeoutInterval(timeout);
  // The value comes first, then the header field name.
  client.setValueForHTTPHeaderField("agent", "User-Agent");
  return client.POST(
      url, form,
      [&out](const Record& answer) {
        ++out.calls;
        out.answer = answer;
      },
      [&out](const HttpError& error) {
        ++out.calls;
        out.error = error;
      });
}

class FakeTransportTest : public ::testing::Test {
 protected:
  void TearDown() override { CookieStorage::shared().deleteAllCookies(); }
  testing::TestHome home;
  testing::FakeTransport net;
};

TEST_F(FakeTransportTest, AnswersFromItsScriptOnTheClockAndRecordsEveryRequest) {
  net.respondJson("POST", "/video", {{"Status", "y"}}, /*delay=*/2);
  net.fail("POST", "/home", URLError::NotConnectedToInternet);
  Outcome video, home_, missing;
  post("http://api.test/video?pid=2", video, 15, {{"notinids", "1:3"}});
  post("http://api.test/home", home_);
  // No script matches /nothing, so the fake answers with a 404 failure.
  post("http://api.test/nothing", missing);

  // Advancing by zero delivers what is due now: the failure and the 404, but not the answer
  // delayed by two seconds.
  home.advance(0);
  EXPECT_EQ(video.calls, 0);
  ASSERT_EQ(home_.calls, 1);
  EXPECT_EQ(home_.error->code, URLError::NotConnectedToInternet);
  EXPECT_EQ(home_.error->failingURL, "http://api.test/home");
  ASSERT_TRUE(missing.error);
  EXPECT_EQ(missing.error->statusCode, 404);
  home.advance(2);
  ASSERT_EQ(video.calls, 1);
  EXPECT_EQ(stringValue(video.answer, "Status"), "y");

  const auto recorded = net.lastRequest("/video");
  ASSERT_TRUE(recorded);
  EXPECT_EQ(recorded->method, "POST");
  // The query is split off; scripts and lastRequest match the path alone.
  EXPECT_EQ(recorded->query, "pid=2");
  EXPECT_EQ(recorded->timeoutInterval, 15);
  // Header lookup ignores case.
  EXPECT_EQ(recorded->header("user-agent"), "agent");
  EXPECT_EQ(recorded->formValue("notinids"), "1:3");
  EXPECT_EQ(net.requests().size(), 3u);
  EXPECT_EQ(net.pendingCount(), 0u);

  // The last of several, to a path or to any.
  Outcome again;
  post("http://api.test/video?pid=3", again);
  EXPECT_EQ(net.lastRequest("/video")->query, "pid=3");
  EXPECT_EQ(net.requestsTo("/video").size(), 2u);
  EXPECT_EQ(net.requestsTo("/video")[0].query, "pid=2");
  EXPECT_EQ(net.lastRequest()->url, "http://api.test/video?pid=3");
  EXPECT_EQ(net.lastRequest("/home")->url, "http://api.test/home");
  EXPECT_FALSE(net.lastRequest("/none"));
}

TEST_F(FakeTransportTest, DelaysBeyondTheTimeoutTimeOutAndCancelEndsOnce) {
  net.respondJson("POST", "/slow", {{"Status", "y"}}, /*delay=*/20);
  Outcome slow, cancelled;
  post("http://api.test/slow", slow, 15);
  auto task = post("http://api.test/slow", cancelled, 60);
  // At 14.9 seconds neither the 15-second timeout nor the 20-second answer is due; 0.2 more passes
  // the timeout, so TimedOut wins.
  home.advance(14.9);
  EXPECT_EQ(slow.calls, 0);
  home.advance(0.2);
  ASSERT_EQ(slow.calls, 1);
  EXPECT_EQ(slow.error->code, URLError::TimedOut);

  // Two cancels and no call from inside cancel; the single Cancelled failure comes on a later
  // advance.
  task->cancel();
  task->cancel();
  EXPECT_EQ(cancelled.calls, 0);
  home.advance(30);
  ASSERT_EQ(cancelled.calls, 1);
  EXPECT_EQ(cancelled.error->code, URLError::Cancelled);
}

TEST_F(FakeTransportTest, OneShotAnswersComeFirstAndCookiesFlowThroughTheSharedStore) {
  testing::FakeTransport::Answer first;
  first.body = "{\"page\":1}";
  first.contentType = "text/html";
  first.headers = {{"Set-Cookie", "sid=s1; Path=/"}};
  // The one-shot answer is used first, then the standing script. The first is labelled text/html
  // yet is read as JSON.
  net.respondOnce("POST", "/Tag", first);
  net.respondJson("POST", "/Tag", {{"page", "later"}});
  Outcome one, two;
  post("http://api.test/Tag", one);
  home.advance(0);
  post("http://api.test/Tag", two);
  home.advance(0);
  EXPECT_EQ(intValue(one.answer, "page"), 1);
  EXPECT_EQ(stringValue(two.answer, "page"), "later");
  EXPECT_EQ(net.requestsTo("/Tag")[0].cookieHeader, "");
  // The first answer's Set-Cookie went to the shared store and rides on the second request.
  EXPECT_EQ(net.requestsTo("/Tag")[1].cookieHeader, "sid=s1");

  net.respondJson("GET", "/update/ios/versioninfo.json", {{"version", "9"}});
  // A blocking fetch to another host is served by the same script, matched by method and path.
  auto body = SyncFetch::dataWithContentsOfURL("http://update.test/update/ios/versioninfo.json");
  ASSERT_TRUE(body);
  EXPECT_EQ(Json::parse(*body)["version"], "9");
}

}  // namespace
}  // namespace kit
