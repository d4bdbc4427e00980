// The request recipe every screen follows, the answer reading and the error texts.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/MirthlyManager.h"
#include "common/MirthlyRequest.h"
#include "common/NetworkErrorTips.h"
#include "kit/foundation/RunLoop.h"
#include "kit/net/RequestBag.h"
#include "kit/testing/FakeTransport.h"
#include "kit/testing/TestHome.h"

namespace mirthly {
namespace {

using kit::testing::FakeTransport;

class MirthlyRequestTest : public ::testing::Test {
 protected:
  void SetUp() override { MirthlyManager::setApiHost("http://api.test"); }
  void TearDown() override { MirthlyManager::setApiHost(""); }

  // Builds an answer labelled text/html, as the server labels its JSON. The cases show the body is
  // read as JSON regardless of the label.
  FakeTransport::Answer html(const std::string& body) {
    FakeTransport::Answer answer;
    answer.body = body;
    answer.contentType = "text/html";
    return answer;
  }

  kit::testing::TestHome home;
  FakeTransport net;
};

TEST_F(MirthlyRequestTest, PostsTheFormToTheApiHostWithAFreshUserAgentAndReadsHtmlLabelledJson) {
  net.respond("POST", "/Info/ShareDomain", html("{\"Status\":\"y\",\"Domain\":\"s.test\"}"));
  std::optional<std::string> domain;
  bool mainThread = false;
  // The returned handle is kept in a variable, since a later case shows that dropping it cancels
  // the request before its handler runs.
  auto request = MirthlyRequest("/Info/ShareDomain").send([&](const ApiReply& reply) {
    mainThread = kit::RunLoop::isMainThread();
    if (reply.isSuccess()) domain = kit::stringValue(reply.record(), "Domain");
  });
  EXPECT_FALSE(domain) << "completes on a later turn of the main loop";
  // Zero seconds: runs what is queued on the main loop without moving the clock.
  home.advance(0);
  EXPECT_EQ(domain, "s.test");
  EXPECT_TRUE(mainThread);

  // The request as sent is a POST to the host plus path. It carries the agent rebuilt at send time
  // in User-Agent, and a form body even with no fields.
  const auto sent = net.lastRequest();
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->method, "POST");
  EXPECT_EQ(sent->url, "http://api.test/Info/ShareDomain");
  EXPECT_EQ(sent->header("User-Agent"), MirthlyManager::setUserAgent());
  EXPECT_EQ(sent->body, kit::HttpRequest::Body::Form);
  EXPECT_TRUE(sent->form.empty());
}

// Only setTimeout(kListTimeout) gives 15 seconds, form or not. A query in the path is split off
// into query, withoutUserAgent sends an empty User-Agent, and a multipart upload still carries the
// agent.
TEST_F(MirthlyRequestTest, OnlyRequestsThatAskForItGetTheFifteenSecondTimeout) {
  // The bag holds the handles, so none is cancelled before the recorded requests are read.
  kit::RequestBag requests;
  requests.add(MirthlyRequest("/video?pid=2").setTimeout(MirthlyRequest::kListTimeout).send({}));
  requests.add(MirthlyRequest("/Video/Detail")
                   .setForm({{"id", "7"}})
                   .setTimeout(MirthlyRequest::kListTimeout)
                   .send({}));
  requests.add(MirthlyRequest("/Info/Like").setForm({{"id", "7"}, {"type", "3"}}).send({}));
  requests.add(MirthlyRequest("/Info/GetCommentList").withoutUserAgent().send({}));
  requests.add(MirthlyRequest("/Upload")
                   .setMultipart({kit::MultipartPart::file("file", "GIF89a", "a.gif", "image/gif")})
                   .send({}));

  // Requests are recorded in send order, so each index matches the order of the add calls.
  const auto sent = net.requests();
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[0].timeoutInterval, 15);
  EXPECT_EQ(sent[0].query, "pid=2");
  EXPECT_EQ(sent[1].timeoutInterval, 15);
  EXPECT_EQ(sent[1].formValue("id"), "7");
  EXPECT_EQ(sent[2].timeoutInterval, kit::HttpClient::kDefaultTimeoutInterval);
  EXPECT_EQ(sent[2].formValue("type"), "3");
  EXPECT_EQ(sent[3].header("User-Agent"), "");
  EXPECT_EQ(sent[3].timeoutInterval, kit::HttpClient::kDefaultTimeoutInterval);
  EXPECT_EQ(sent[4].body, kit::HttpRequest::Body::Multipart);
  ASSERT_EQ(sent[4].parts.size(), 1u);
  EXPECT_EQ(sent[4].parts[0].fileName, "a.gif");
  EXPECT_NE(sent[4].header("User-Agent"), "");
}

// sendWrite sets sendOnce on form and multipart bodies alike. send never does, whatever its
// timeout or agent.
TEST_F(MirthlyRequestTest, WritesAskTheTransportToSendThemOnceAndReadsDoNot) {
  kit::RequestBag reads;
  reads.add(MirthlyRequest("/video").setTimeout(MirthlyRequest::kListTimeout).send({}));
  reads.add(MirthlyRequest("/Info/GetCommentList").withoutUserAgent().send({}));
  MirthlyRequest("/Info/Comment").setForm({{"comment", "x"}}).sendWrite({});
  MirthlyRequest("/Upload")
      .setMultipart({kit::MultipartPart::file("file", "GIF89a", "a.gif", "image/gif")})
      .sendWrite({});

  const auto sent = net.requests();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_FALSE(sent[0].sendOnce);
  EXPECT_FALSE(sent[1].sendOnce);
  EXPECT_TRUE(sent[2].sendOnce);
  EXPECT_TRUE(sent[3].sendOnce);
  EXPECT_EQ(sent[3].body, kit::HttpRequest::Body::Multipart);
}

// Success is a plain string compare with "y". A different case, a trailing space, other strings,
// numbers, booleans, null and a missing Status all count as failure.
TEST_F(MirthlyRequestTest, StatusMeansSuccessOnlyWhenItIsExactlyTheStringY) {
  const std::pair<const char*, bool> cases[] = {
      {"{\"Status\":\"y\"}", true},   {"{\"Status\":\"Y\"}", false},
      {"{\"Status\":\"y \"}", false}, {"{\"Status\":\"yes\"}", false},
      {"{\"Status\":1}", false},      {"{\"Status\":true}", false},
      {"{\"Status\":null}", false},   {"{\"Info\":\"x\"}", false},
  };
  for (const auto& [body, success] : cases) {
    // respondOnce gives one answer per registration, so each loop pass gets its own body.
    net.respondOnce("POST", "/Login/MobileLogin", html(body));
    std::optional<bool> seen;
    auto request = MirthlyRequest("/Login/MobileLogin").send([&](const ApiReply& reply) {
      seen = reply.isSuccess();
    });
    home.advance(0);
    EXPECT_EQ(seen, success) << body;
  }
}

// Any body that doesn't parse to a JSON object, truncated JSON and HTML included, reaches only the
// failure block, with kJsonReadingErrorCode. Neither the success block nor the empty-answer block
// runs.
TEST_F(MirthlyRequestTest, AnswersThatAreNotObjectsReachTheFailureBlock) {
  for (const char* body : {"null", "1", "\"y\"", "[]", "[\"y\"]", "{\"Status\":\"y\"", "<html>"}) {
    net.respondOnce("POST", "/Info/IsShowInfo", html(body));
    int successes = 0, empties = 0;
    std::optional<int> code;
    auto request = MirthlyRequest("/Info/IsShowInfo")
                       .onEmptyAnswer([&] { ++empties; })
                       .send([&](const ApiReply&) { ++successes; },
                             [&](const kit::HttpError& error) { code = error.code; });
    home.advance(0);
    EXPECT_EQ(successes, 0) << body;
    EXPECT_EQ(empties, 0) << body;
    EXPECT_EQ(code, kit::kJsonReadingErrorCode) << body;
  }
}

// An empty body never runs the success block. onEmptyAnswer fires once, for the one request that
// set it, and the other request ends with no visible call.
TEST_F(MirthlyRequestTest, EmptyAnswersSkipTheSuccessBlockAndFailuresCarryTheirCode) {
  net.respond("POST", "/Info/IsShowInfo", html(""));
  int successes = 0, empties = 0;
  auto plain = MirthlyRequest("/Info/IsShowInfo").send([&](const ApiReply&) { ++successes; });
  auto withEmpty = MirthlyRequest("/Info/IsShowInfo")
                       .onEmptyAnswer([&] { ++empties; })
                       .send([&](const ApiReply&) { ++successes; });
  home.advance(0);
  EXPECT_EQ(successes, 0);
  EXPECT_EQ(empties, 1);

  // The failure arrives after 15 seconds, so advancing by 15 delivers it, and its code turns into
  // the timeout tip.
  net.fail("POST", "/home", kit::URLError::TimedOut, 15);
  std::string tip;
  auto timedOut = MirthlyRequest("/home")
                      .setTimeout(MirthlyRequest::kListTimeout)
                      .send([&](const ApiReply&) { ++successes; },
                            [&](const kit::HttpError& error) {
                              tip = NetworkErrorTips::textForCode(error.code);
                            });
  home.advance(15);
  EXPECT_EQ(tip, " >_< 请求超时");
  EXPECT_EQ(successes, 0);
}

// Only timeout, no connection and cannot-connect have tip texts, and only timeout has a different
// sign-in text. Every other code in the table, 0 included, gives an empty string.
TEST_F(MirthlyRequestTest, ErrorTipsCoverThreeCodesWithASignInVariantAndSilenceElsewhere) {
  struct Case {
    int code;
    const char* list;
    const char* signIn;
  };
  const Case cases[] = {
      {kit::URLError::TimedOut, " >_< 请求超时", " >_< 登录请求超时"},
      {kit::URLError::NotConnectedToInternet, " >_< 网络连接失败", " >_< 网络连接失败"},
      {kit::URLError::CannotConnectToHost, " >_< 连不上主机", " >_< 连不上主机"},
      {kit::URLError::CannotFindHost, "", ""},
      {kit::URLError::Cancelled, "", ""},
      {kit::URLError::BadServerResponse, "", ""},
      {kit::kJsonReadingErrorCode, "", ""},
      {0, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NetworkErrorTips::textForCode(c.code), c.list) << c.code;
    EXPECT_EQ(NetworkErrorTips::signInTextForCode(c.code), c.signIn) << c.code;
  }
}

// info returns a string as written and a number as its decimal text. A missing field reads
// "(null)", and value on a null record returns nullptr.
TEST_F(MirthlyRequestTest, InfoReadsAsTheServerWroteIt) {
  EXPECT_EQ(ApiReply(kit::makeRecord({{"Info", "验证码错误"}})).info(), "验证码错误");
  EXPECT_EQ(ApiReply(kit::makeRecord({{"Info", 3}})).info(), "3");
  EXPECT_EQ(ApiReply(kit::makeRecord()).info(), "(null)");
  EXPECT_EQ(ApiReply(nullptr).value("Status"), nullptr);
}

TEST_F(MirthlyRequestTest, NoHandlerRunsOnceTheHandleIsGone) {
  // Both answers wait one second, so the block below ends while they are still out.
  net.respondJson("POST", "/Video/Detail", {{"Status", "y"}}, /*delay=*/1);
  net.fail("POST", "/home", kit::URLError::TimedOut, /*delay=*/1);
  int calls = 0;
  // A generic lambda, so one counter serves both the success and the failure argument types.
  auto count = [&](const auto&) { ++calls; };
  {
    // A screen that goes while its loads are out: one kept alone, two in its bag.
    auto detail = MirthlyRequest("/Video/Detail").send(count, count);
    kit::RequestBag bag;
    bag.add(MirthlyRequest("/Video/Detail").send(count, count));
    bag.add(MirthlyRequest("/home").send(count, count));
    EXPECT_EQ(bag.activeCount(), 2u);
  }
  EXPECT_EQ(net.pendingCount(), 0u) << "cancelled at the transport too";
  // Answered (handed to the main loop) but not yet delivered when the handle goes.
  auto late = MirthlyRequest("/Info/Like").send(count, count);
  home.advance(0);
  EXPECT_EQ(calls, 1) << "a 404 reaches the failure handler";
  // Both requests wait one second. Assigning the second over the handle cancels the first, so
  // advancing two seconds adds one call, not two.
  late = MirthlyRequest("/Video/Detail").send(count, count);
  late = MirthlyRequest("/Video/Detail").send(count, count);  // replaces and cancels the first
  home.advance(2);
  EXPECT_EQ(calls, 2) << "only the request still held completes";
  // Once its handler has run, the handle is no longer active.
  EXPECT_FALSE(late.isActive());

  // A detached request runs to its end on its own.
  MirthlyRequest("/Video/Detail").send(count, count).detach();
  home.advance(2);
  EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace mirthly
