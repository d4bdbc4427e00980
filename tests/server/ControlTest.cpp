// Fault injection, the request log, publishing, the server's life cycle and its flags.

#include <atomic>
#include <chrono>
#include <thread>

#include "ServerTestSupport.h"
#include "server/ServerCommandLine.h"

namespace mirthly::server::testing {
namespace {

using ControlTest = DemoServerTest;
using Clock = std::chrono::steady_clock;

// Each case sets its rule on /paragraph, checks the rewritten answer, then clears that path. So
// every case starts from the unfaulted answer of ten records, and a rule left over from one case
// cannot leak into the next.
TEST_F(ControlTest, BodyFaultsRewriteTheAnswerOfOnePath) {
  // The rule carries no path; the loop adds "/paragraph". The check receives the raw response so
  // it can inspect the headers as well as the body.
  struct Case {
    const char* name;
    Json rule;
    std::function<void(const httplib::Response&)> check;
  };
  const Case cases[] = {
      {"status",
       {{"action", "status"}, {"status", "n"}, {"info", "出错了"}},
       [](const httplib::Response& r) {
         // Without "keep", a status rule replaces the whole body with Status and Info alone, so
         // the List key is gone.
         const Json j = Json::parse(r.body);
         EXPECT_EQ(j["Status"], "n");
         EXPECT_EQ(j["Info"], "出错了");
         EXPECT_FALSE(j.contains("List"));
       }},
      {"status keeping the answer",
       {{"action", "status"}, {"info", "busy"}, {"keep", true}},
       [](const httplib::Response& r) {
         // With "keep", the list of ten stays and only Status and Info change. Status comes out
         // "n" although the rule names no status.
         const Json j = Json::parse(r.body);
         EXPECT_EQ(j["Status"], "n");
         EXPECT_EQ(j["Info"], "busy");
         EXPECT_EQ(j["List"].size(), 10u);
       }},
      {"notJson",
       {{"action", "notJson"}},
       [](const httplib::Response& r) {
         // Parsing with exceptions off yields a discarded value instead of throwing. Only the body
         // is broken: the Content-Type still says JSON.
         EXPECT_TRUE(Json::parse(r.body, nullptr, false).is_discarded());
         EXPECT_EQ(r.get_header_value("Content-Type"), "application/json; charset=utf-8");
       }},
      {"html",
       {{"action", "html"}},
       [](const httplib::Response& r) {
         // Here it is the other way round: the header claims HTML while the body is still the JSON
         // list of ten.
         EXPECT_EQ(r.get_header_value("Content-Type"), "text/html; charset=utf-8");
         EXPECT_EQ(Json::parse(r.body)["List"].size(), 10u);
       }},
      {"nulls",
       {{"action", "nulls"}},
       [](const httplib::Response& r) {
         // With no keys chosen, every record's content and tag list become null, while Para_ID
         // stays a number.
         const Json answer = Json::parse(r.body);
         for (const Json& rec : answer["List"]) {
           EXPECT_TRUE(rec["Para_ID"].is_number());
           EXPECT_TRUE(rec["Para_Content"].is_null());
           EXPECT_TRUE(rec["propTagList"].is_null());
         }
       }},
      {"nulls of chosen keys",
       {{"action", "nulls"}, {"keys", {"Para_UpCount"}}},
       [](const httplib::Response& r) {
         // With chosen keys, only Para_UpCount is nulled and Para_Content keeps its string.
         const Json first = Json::parse(r.body)["List"][0];
         EXPECT_TRUE(first["Para_UpCount"].is_null());
         EXPECT_TRUE(first["Para_Content"].is_string());
       }},
      {"duplicate",
       {{"action", "duplicate"}},
       [](const httplib::Response& r) {
         // One record is repeated, so ten become eleven. The ASSERT stops the test before indexing
         // a list that is too short.
         const Json list = Json::parse(r.body)["List"];
         ASSERT_EQ(list.size(), 11u);
         EXPECT_EQ(list[0]["Para_ID"], list[1]["Para_ID"]);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Copied because the case table is const and the path must be added.
    Json rule = c.rule;
    rule["path"] = "/paragraph";
    // An accepted rule is answered with Status "y"; without it the later checks would test an
    // unfaulted answer.
    ASSERT_EQ(api.control(rule)["Status"], "y");
    auto faulty = api.postRaw("/paragraph");
    ASSERT_TRUE(faulty);
    EXPECT_EQ(faulty->status, 200);
    c.check(*faulty);
    // The length header follows the rewritten body.
    if (faulty->has_header("Content-Length")) {
      // A rewritten body of a different length must not keep the old length, or clients would read
      // too little or wait for more.
      EXPECT_EQ(faulty->get_header_value("Content-Length"), std::to_string(faulty->body.size()));
    }
    // Other paths are untouched; clearing the path restores it.
    EXPECT_EQ(api.post("/image")["List"].size(), 10u);
    // Clearing is scoped to the path, so the rules of other paths would survive it.
    api.control({{"action", "clear"}, {"path", "/paragraph"}});
    EXPECT_EQ(api.post("/paragraph")["List"].size(), 10u);
  }
}

// A "times" count of 2 makes exactly two faulted answers, and the third is normal again. A path of
// "*" matches any path, here with a count of one.
TEST_F(ControlTest, CountedRulesWearOff) {
  api.control({{"action", "status"}, {"path", "/video"}, {"times", 2}});
  EXPECT_EQ(api.post("/video")["Status"], "n");
  EXPECT_EQ(api.post("/video")["Status"], "n");
  EXPECT_EQ(api.post("/video")["Status"], "y");
  api.control({{"action", "html"}, {"path", "*"}, {"times", 1}});
  EXPECT_EQ(api.postRaw("/article")->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(api.postRaw("/article")->get_header_value("Content-Type"),
            "application/json; charset=utf-8");
}

TEST_F(ControlTest, DelayHoldsTheAnswer) {
  // The delay is 0.4 seconds for one request, and the answer itself stays unchanged.
  api.control({{"action", "delay"}, {"path", "/home"}, {"seconds", 0.4}, {"times", 1}});
  const auto start = Clock::now();
  EXPECT_EQ(api.post("/home")["Status"], "y");
  // Only a lower bound is checked: a busy machine may add time but never remove it.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(400));
}

TEST_F(ControlTest, CloseLeavesTheClientWithoutAnAnswer) {
  // A close rule drops the connection without any answer, so postRaw returns an empty result. The
  // streamed text shows the status if one came back anyway.
  api.control({{"action", "close"}, {"path", "/paragraph"}, {"times", 1}});
  auto closed = api.postRaw("/paragraph");
  EXPECT_FALSE(closed) << "status " << (closed ? closed->status : 0);
  // The server goes on serving, this path included.
  EXPECT_EQ(api.post("/paragraph")["Status"], "y");
  // Faults apply to pictures too.
  api.control({{"action", "close"}, {"path", "/images/jokeslogo.png"}, {"times", 1}});
  // A GET of a static picture is matched by its path just as the API paths are.
  EXPECT_FALSE(api.get("/images/jokeslogo.png"));
  EXPECT_EQ(api.get("/images/jokeslogo.png")->status, 200);
}

// Refused in turn: an unknown action, a delay without seconds, a negative delay, a missing path, a
// path without a leading slash, a count of zero, and a command that is not an object.
TEST_F(ControlTest, MalformedControlCommandsAreRefused) {
  for (const Json& command :
       {Json{{"action", "explode"}, {"path", "/home"}},
        Json{{"action", "delay"}, {"path", "/home"}},
        Json{{"action", "delay"}, {"path", "/home"}, {"seconds", -1}}, Json{{"action", "status"}},
        Json{{"action", "status"}, {"path", "home"}},
        Json{{"action", "close"}, {"path", "/home"}, {"times", 0}}, Json::array()}) {
    SCOPED_TRACE(command.dump());
    EXPECT_EQ(api.control(command)["Status"], "n");
  }
  // A raw client sends a body that is not JSON at all. This is answered with HTTP 400, not with a
  // JSON "n".
  httplib::Client raw("127.0.0.1", server.port());
  EXPECT_EQ(raw.Post("/__control", "not json", "application/json")->status, 400);
  // None of the refused commands installed a rule, so /home still answers normally.
  EXPECT_EQ(api.post("/home")["Status"], "y");
}

// Three requests in a known order, so the log entries 0, 1 and 2 match them one to one.
TEST_F(ControlTest, LogRecordsRequestsWithSecretsMasked) {
  api.post("/Info/Like", {{"id", "2001"}, {"type", "2"}});
  api.signIn(kDemoPhone, kDemoPassword);
  api.post("/video?pid=2");
  const Json log = api.log();
  ASSERT_EQ(log.size(), 3u) << log.dump();
  // Asserted first so that reading the Cookie header below cannot fail on a missing key.
  ASSERT_TRUE(log[2]["headers"].contains("Cookie")) << log[2].dump();
  EXPECT_EQ(log[0]["method"], "POST");
  EXPECT_EQ(log[0]["path"], "/Info/Like");
  EXPECT_EQ(log[0]["form"]["id"], "2001");
  EXPECT_EQ(log[0]["headers"]["User-Agent"], "MirthlyServerTest");
  // The member is null before the sign-in and 101 after it, so the log records who made each
  // request.
  EXPECT_TRUE(log[0]["member"].is_null());
  EXPECT_EQ(log[1]["form"]["phone"], kDemoPhone);
  EXPECT_EQ(log[1]["form"]["pwd"], "***");
  // The whole dump is searched, so the password may not appear masked in one field and plain in
  // another.
  EXPECT_EQ(log.dump().find(kDemoPassword), std::string::npos);
  EXPECT_EQ(log[2]["target"], "/video?pid=2");
  EXPECT_EQ(log[2]["member"], 101);
  // Which cookies came, not their values.
  const std::string cookie = log[2]["headers"]["Cookie"];
  // The cookie's name is kept and only its value is replaced with ***.
  EXPECT_EQ(cookie, "MirthlySession=***");

  // clearLog empties the log, and the log call that checks it does not show up in it.
  api.control({{"action", "clearLog"}});
  EXPECT_TRUE(api.log().empty());
}

// A request that matched no route still gets a log entry, even though it was answered with 404.
TEST_F(ControlTest, LogShowsRequestsNoRouteTook) {
  EXPECT_EQ(api.postRaw("/NoSuchThing", {{"a", "1"}})->status, 404);
  const Json log = api.log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["path"], "/NoSuchThing");
}

TEST_F(ControlTest, SmsCodesStayOutOfTheLog) {
  api.post("/Login/SendValidCode", {{"phone", "13600000000"}, {"type", "1"}});
  // The code is read from the server itself, since the client never gets it in an answer.
  const std::string code = *server.lastSmsCode("13600000000");
  api.post("/Login/GoRegister",
           {{"nickname", "n"}, {"password", "p"}, {"phone", "13600000000"}, {"validcode", code}});
  const std::string log = api.log().dump();
  // The code is searched for as a whole quoted JSON string, so matching digits inside other values
  // do not count.
  EXPECT_EQ(log.find("\"" + code + "\""), std::string::npos);
}

// Refused here: an unknown channel, an empty list, one empty text beside a good one, an id that
// already exists, a width too large, and an unknown kind.
TEST_F(ControlTest, PublishRefusesBadItemsWithoutPublishingAny) {
  const size_t before = api.log().size();
  for (const Json& command :
       {Json{{"channel", "nowhere"}, {"items", {{{"text", "x"}}}}},
        Json{{"channel", "paragraph"}, {"items", Json::array()}},
        Json{{"channel", "paragraph"}, {"items", {{{"text", "好的"}}, {{"text", ""}}}}},
        Json{{"channel", "paragraph"}, {"items", {{{"id", 2001}, {"text", "重复的编号"}}}}},
        Json{{"channel", "image"}, {"items", {{{"caption", "太大"}, {"width", 100000}}}}},
        Json{{"channel", "image"}, {"items", {{{"caption", "怪"}, {"kind", "bmp"}}}}}}) {
    SCOPED_TRACE(command.dump());
    EXPECT_EQ(api.publish(command)["Status"], "n");
  }
  // The good item of the mixed batch was not published either, so a batch is accepted whole or not
  // at all.
  EXPECT_NE(listOf(api.post("/paragraph"))[0]["Para_Content"], "好的");
  // The single new entry is the /paragraph post above; the six publish calls added none.
  EXPECT_EQ(api.log().size(), before + 1) << "control calls are not logged";

  // A published picture comes with its drawn picture.
  const Json gif = api.publish(
      {{"channel", "image"},
       {"items", {{{"caption", "新动图"}, {"kind", "gif"}, {"width", 120}, {"height", 90}}}}});
  ASSERT_EQ(gif["Status"], "y") << gif.dump();
  // The published picture's address is served by this server with the kind's content type.
  const std::string path = gif["List"][0]["Img_Url"];
  EXPECT_EQ(api.get(path)->get_header_value("Content-Type"), "image/gif");
}

TEST(DemoServerLifecycle, StartsOnFreePortsAndStopsPromptly) {
  DemoServerOptions quiet;
  quiet.console = nullptr;
  // Both servers are built with no console, so the test prints nothing, and they must end up on
  // different ports.
  DemoServer a(quiet), b(quiet);
  ASSERT_TRUE(a.start());
  ASSERT_TRUE(b.start());
  EXPECT_NE(a.port(), b.port());
  // start returns false on a server that is already running.
  EXPECT_FALSE(a.start()) << "a server starts once";
  EXPECT_EQ(a.baseUrl(), "http://127.0.0.1:" + std::to_string(a.port()));

  // A second server cannot take a port in use.
  DemoServerOptions taken = quiet;
  // Asking for a's port makes start fail instead of sharing the socket.
  taken.port = a.port();
  DemoServer c(taken);
  EXPECT_FALSE(c.start());

  // Stopping does not wait for an idle keep-alive connection or a long delay.
  httplib::Client keepAlive("127.0.0.1", a.port());
  // One answered request leaves this connection idle but open.
  keepAlive.set_keep_alive(true);
  ASSERT_TRUE(keepAlive.Post("/home", "", "application/x-www-form-urlencoded"));
  // No count is given, so the 30-second delay holds every /video request until stop.
  ApiClient(a.port()).control({{"action", "delay"}, {"path", "/video"}, {"seconds", 30}});
  // This thread blocks inside the delay, and only stop lets it return.
  std::thread slow(
      [&] { httplib::Client("127.0.0.1", a.port()).Post("/video", "", "text/plain"); });
  // Stop only once the request is inside its delay (the log takes a request as it arrives).
  ApiClient watcher(a.port());
  // The log records a request when it arrives, before the delay, so finding /video means the
  // request is already waiting.
  const auto arrived = [&] {
    for (const Json& entry : watcher.log()) {
      if (entry.value("path", "") == "/video") return true;
    }
    return false;
  };
  // Polls at most 1000 times, every 10 ms, which is about ten seconds.
  for (int tries = 0; tries < 1000 && !arrived(); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Sampled before stop but checked only after the join, so a failed expectation cannot leave the
  // thread running.
  const bool inside = arrived();
  const auto start = Clock::now();
  a.stop();
  slow.join();
  EXPECT_TRUE(inside) << "the slow request never reached the server";
  // Stop and join together must take under 3 seconds, despite the 30-second delay and the open
  // keep-alive connection.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
  EXPECT_FALSE(httplib::Client("127.0.0.1", a.port()).Post("/home", "", "text/plain"));
  // A second stop on a stopped server must be harmless.
  a.stop();  // a second stop is harmless
}

TEST(DemoServerLifecycle, ConsoleGetsTheAddressAndSmsCodes) {
  std::vector<std::string> lines;
  std::mutex mutex;
  DemoServerOptions options;
  // The console may be called from server threads, so the callback takes the mutex.
  options.console = [&](const std::string& line) {
    std::lock_guard lock(mutex);
    lines.push_back(line);
  };
  DemoServer server(options);
  ASSERT_TRUE(server.start());
  ApiClient(server.port()).post("/Login/SendValidCode", {{"phone", "13500000000"}, {"type", "1"}});
  server.stop();
  std::lock_guard lock(mutex);
  // Exactly two lines: the address on start, then the SMS line with the phone number and its code.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find(server.baseUrl()), std::string::npos);
  EXPECT_NE(lines[1].find("13500000000"), std::string::npos);
  EXPECT_NE(lines[1].find(*server.lastSmsCode("13500000000")), std::string::npos);
}

// Each case lists the arguments, the expected port and help flag, and whether an error is
// expected. Port and help are compared only when no error is expected.
TEST(ServerCommandLineTest, ReadsThePortAndHelp) {
  const struct {
    std::vector<std::string> args;
    int port;
    bool help;
    bool error;
  } cases[] = {
      {{}, 0, false, false},
      {{"--port", "8088"}, 8088, false, false},
      {{"--port=9000"}, 9000, false, false},
      {{"--help"}, 0, true, false},
      {{"--port"}, 0, false, true},
      {{"--port", "70000"}, 0, false, true},
      {{"--port", "-1"}, 0, false, true},
      {{"--port", "12ab"}, 0, false, true},
      {{"--verbose"}, 0, false, true},
  };
  for (const auto& c : cases) {
    const ServerCommandLine line = ServerCommandLine::parse(c.args);
    // Traced by the first argument only, or "(none)" for an empty list.
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    EXPECT_EQ(!line.error.empty(), c.error) << line.error;
    if (!c.error) {
      EXPECT_EQ(line.port, c.port);
      EXPECT_EQ(line.help, c.help);
    }
  }
  // The usage text must at least name the --port flag.
  EXPECT_NE(ServerCommandLine::usage().find("--port"), std::string::npos);
}

}  // namespace
}  // namespace mirthly::server::testing
