// The HTTP client against real peers on the loopback interface.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "kit/net/BodyLimits.h"
#include "kit/net/CookieStorage.h"
#include "kit/net/HttpClient.h"
#include "tests/kit/net/LoopbackPeers.h"

namespace kit {
namespace {

using testing::LoopbackServer;
using testing::LoopbackSocket;
using testing::waitFor;

// Runs the HTTP client against real servers on the loopback interface: an httplib server with
// routes, raw sockets that refuse or never answer, and a peer that drops connections. Each test
// issues a request, then waitFor waits until a condition holds or its seconds run out and reports
// which. Callbacks are expected on the main thread, which SetUp makes this thread. JsonOutcome
// gathers a JSON request's answer or error and the thread it ended on, and postJson fills it.
// Cookies go to the shared store, which is cleared before and after each test.
struct JsonOutcome {
  bool done = false;
  Record answer;
  std::optional<HttpError> error;
  bool onMainThread = false;
};

// Both callbacks set done last, so once waitFor sees done, the answer or error is already in
// place.
std::shared_ptr<HttpTask> postJson(HttpClient& client, const std::string& url,
                                   const FormFields& form, JsonOutcome& out) {
  return client.POST(
      url, form,
      [&out](const Record& answer) {
        out.answer = answer;
        out.onMainThread = RunLoop::isMainThread();
        out.done = true;
      },
      [&out](const HttpError& error) {
        out.error = error;
        out.onMainThread = RunLoop::isMainThread();
        out.done = true;
      });
}

class HttpClientLoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RunLoop::main();  // this thread is the main thread
    // Clears cookies an earlier test may have left in the shared store.
    CookieStorage::shared().deleteAllCookies();
  }
  void TearDown() override { CookieStorage::shared().deleteAllCookies(); }
};

TEST_F(HttpClientLoopbackTest, EachFailureReachesTheFailureBlockWithItsCodeAndAddress) {
  LoopbackServer server;
  server.routes().Post("/broken", [](const httplib::Request&, httplib::Response& res) {
    res.status = 500;
    res.set_content("{\"Status\":\"n\"}", "application/json");
  });
  server.routes().Post("/picture", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("\x89PNG....", "image/png");
  });
  server.routes().Post("/garbled", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{\"Status\":", "application/json");
  });
  // The redirect points at itself for both POST and GET, since a redirected POST may be followed
  // as GET; either way the chain never ends.
  auto loop = [&server](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(server.url("/loop"));
  };
  server.routes().Post("/loop", loop);
  server.routes().Get("/loop", loop);
  server.start();
  // Closed at once, this socket leaves a loopback address where the connection attempt fails.
  LoopbackSocket closed(/*listen=*/false);
  closed.close();
  // Accepts connections but never answers, so only the timeout ends the request.
  LoopbackSocket silent(/*listen=*/true);

  struct Case {
    const char* what;
    std::string url;
    double timeout;
    int code;
  };
  // Each failure has its own code: a 500 is a bad server response, an image label cannot be
  // decoded, and a cut-off JSON body is a JSON reading error.
  const Case cases[] = {
      {"closed port", closed.url("/Info/ShareDomain"), 5, URLError::CannotConnectToHost},
      {"peer that never answers", silent.url("/video"), 0.4, URLError::TimedOut},
      {"HTTP 500", server.url("/broken"), 5, URLError::BadServerResponse},
      {"unacceptable label", server.url("/picture"), 5, URLError::CannotDecodeContentData},
      {"body that is not JSON", server.url("/garbled"), 5, kJsonReadingErrorCode},
      {"endless redirects", server.url("/loop"), 5, URLError::HTTPTooManyRedirects},
      {"not an address", "no address", 5, URLError::BadURL},
      {"another scheme", "file:///etc/hostname", 5, URLError::UnsupportedURL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HttpClient client;
    client.setTimeoutInterval(c.timeout);
    JsonOutcome out;
    const auto started = std::chrono::steady_clock::now();
    postJson(client, c.url, {}, out);
    // Allows up to ten seconds for the callback; the 0.4-second timeout case must end well within
    // that.
    ASSERT_TRUE(waitFor([&] { return out.done; }, 10));
    ASSERT_TRUE(out.error.has_value());
    EXPECT_EQ(out.error->code, c.code) << out.error->message;
    EXPECT_EQ(out.error->failingURL, c.url);
    // Even failures found before any connection, such as a bad address, come back on the main
    // thread with the address exactly as given.
    EXPECT_TRUE(out.onMainThread);
    // Each failure arrives within its timeout plus three seconds.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
              c.timeout + 3);
  }
}

TEST_F(HttpClientLoopbackTest, CancelEndsTheRequestOnceWithCancelled) {
  LoopbackSocket silent(/*listen=*/true);
  HttpClient client;
  int completions = 0;
  std::optional<HttpError> error;
  auto task = client.POST(
      silent.url("/home"), {}, [&](const Record&) { ++completions; },
      [&](const HttpError& e) {
        ++completions;
        error = e;
      });
  waitFor([] { return false; }, 0.1);  // let it connect
  task->cancel();
  EXPECT_EQ(completions, 0) << "never completes from inside cancel()";
  // The single completion arrives only after cancel has returned.
  ASSERT_TRUE(waitFor([&] { return completions > 0; }));
  // A second cancel after completion adds nothing; the short wait gives a stray extra completion
  // time to show.
  task->cancel();
  waitFor([] { return false; }, 0.2);
  EXPECT_EQ(completions, 1);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, URLError::Cancelled);
  EXPECT_TRUE(task->isFinished());
}

TEST_F(HttpClientLoopbackTest, AWriteGoesOutOnceWhenItsConnectionDropsWhileAReadIsSentAgain) {
  testing::DroppingPeer peer("/Info/Comment");
  HttpClient reader;
  HttpClient writer;
  // The writer is marked to send each request once, never again after a dropped connection.
  writer.setSendsOnce(true);

  // A read leaves its connection open for the next request.
  JsonOutcome first;
  // The first read succeeds and leaves its connection open for reuse.
  postJson(reader, peer.url("/home"), {}, first);
  ASSERT_TRUE(waitFor([&] { return first.done; }));
  ASSERT_FALSE(first.error);

  // The peer reads the write and drops its connection without an answer: the write fails, and
  // the peer has read it once, although a kept connection was there to be tried first.
  JsonOutcome write;
  postJson(writer, peer.url("/Info/Comment"), {{"comment", "x"}}, write);
  ASSERT_TRUE(waitFor([&] { return write.done; }));
  ASSERT_TRUE(write.error);
  EXPECT_EQ(write.error->code, URLError::NetworkConnectionLost);
  EXPECT_EQ(peer.received("/Info/Comment"), 1);

  // A read on the kept connection, which the peer drops after reading it, goes out again on a
  // new connection and succeeds.
  JsonOutcome again;
  postJson(reader, peer.url("/home"), {}, again);
  ASSERT_TRUE(waitFor([&] { return again.done; }));
  EXPECT_FALSE(again.error) << again.error->message;
  EXPECT_TRUE(again.answer);
  // Three /home reads reached the peer: the first, the one dropped on the kept connection, and the
  // one sent again on a new connection.
  EXPECT_EQ(peer.received("/home"), 3);
}

TEST_F(HttpClientLoopbackTest, JsonReaderAcceptsItsFourLabelsAndReadsEmptyBodiesAsNoAnswer) {
  LoopbackServer server;
  // Echoes the form's type and body back, so one route serves every case.
  server.routes().Post("/answer", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.get_param_value("body"), req.get_param_value("type"));
  });
  server.start();
  struct Case {
    std::string type;
    std::string body;
    bool expectObject;
  };
  // Four labels read as JSON, one of them with a charset parameter; an empty or whitespace-only
  // body gives no answer and no error, even under an image label.
  const Case cases[] = {
      {"text/html", "{\"Status\":\"y\",\"Domain\":\"s.example\"}", true},
      {"text/html; charset=utf-8", "{\"Status\":\"y\"}", true},
      {"application/json", "{\"Status\":\"y\"}", true},
      {"text/json", "{\"Status\":\"y\"}", true},
      {"text/javascript", "{\"Status\":\"y\"}", true},
      {"application/json", "", false},
      {"image/png", "", false},
      {"text/html", " \r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + " / " + c.body);
    HttpClient client;
    JsonOutcome out;
    postJson(client, server.url("/answer"), {{"type", c.type}, {"body", c.body}}, out);
    ASSERT_TRUE(waitFor([&] { return out.done; }));
    ASSERT_FALSE(out.error) << out.error->message;
    if (c.expectObject) {
      ASSERT_TRUE(out.answer);
      EXPECT_EQ(stringValue(out.answer, "Status"), "y");
    } else {
      EXPECT_EQ(out.answer, nullptr);
    }
  }
}

TEST_F(HttpClientLoopbackTest, FormPostSendsEncodedFieldsHeadersAndTimeout) {
  LoopbackServer server;
  std::string contentType, userAgent, name, tricky, space;
  server.routes().Post("/Login/MobileLogin",
                       [&](const httplib::Request& req, httplib::Response& res) {
                         contentType = req.get_header_value("Content-Type");
                         userAgent = req.get_header_value("User-Agent");
                         name = req.get_param_value("nickname");
                         tricky = req.get_param_value("pwd");
                         space = req.get_param_value("phone");
                         res.set_content("{\"Status\":\"y\"}", "text/html");
                       });
  server.routes().Post(
      "/Info/IsShowInfo", [&](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.body.empty() ? "{\"IsShow\":1}" : "{}", "application/json");
      });
  server.start();

  HttpClient client;
  // A header value with spaces, braces and semicolons must arrive unchanged.
  const std::string agent = "Mozilla/5.0 (iPhone)  client-mtly-ios;{weixin:0};";
  client.setValueForHTTPHeaderField(agent, "User-Agent");
  JsonOutcome out;
  postJson(client, server.url("/Login/MobileLogin"),
           {{"nickname", "小明 ^_^"}, {"pwd", "a&b=c+d%"}, {"phone", "138 0000"}}, out);
  ASSERT_TRUE(waitFor([&] { return out.done; }));
  ASSERT_FALSE(out.error);
  EXPECT_TRUE(out.onMainThread);
  EXPECT_EQ(contentType, "application/x-www-form-urlencoded");
  EXPECT_EQ(userAgent, agent);
  EXPECT_EQ(name, "小明 ^_^");
  EXPECT_EQ(tricky, "a&b=c+d%");
  EXPECT_EQ(space, "138 0000");

  JsonOutcome none;
  // An empty form sends an empty body, which this route answers with IsShow 1.
  postJson(client, server.url("/Info/IsShowInfo"), {}, none);
  ASSERT_TRUE(waitFor([&] { return none.done; }));
  ASSERT_TRUE(none.answer);
  EXPECT_EQ(intValue(none.answer, "IsShow"), 1);
}

TEST_F(HttpClientLoopbackTest, MultipartPostSendsTextFieldsAndFileParts) {
  LoopbackServer server;
  std::string content, fileName, fileType, fileBytes;
  server.routes().Post("/Upload", [&](const httplib::Request& req, httplib::Response& res) {
    // httplib exposes a multipart text field through get_file_value as well.
    content = req.get_file_value("content").content;
    const auto file = req.get_file_value("file");
    fileName = file.filename;
    fileType = file.content_type;
    fileBytes = file.content;
    res.set_content("{\"Status\":\"y\",\"imgPath\":\"/up/1.jpg\"}", "text/html");
  });
  server.start();

  // Built with an explicit length so the embedded zero bytes are kept.
  const std::string jpeg("\xFF\xD8\xFF\xE0\0\x10JFIF\0binary", 16);
  HttpClient client;
  JsonOutcome out;
  client.POSTMultipart(
      server.url("/Upload"),
      {MultipartPart::text("content", "段子 text"),
       MultipartPart::file("file", jpeg, "20240101010509.jpg", "image/jpeg")},
      [&](const Record& answer) {
        out.answer = answer;
        out.done = true;
      },
      [&](const HttpError& error) {
        out.error = error;
        out.done = true;
      });
  ASSERT_TRUE(waitFor([&] { return out.done; }));
  ASSERT_FALSE(out.error);
  EXPECT_EQ(stringValue(out.answer, "imgPath"), "/up/1.jpg");
  EXPECT_EQ(content, "段子 text");
  EXPECT_EQ(fileName, "20240101010509.jpg");
  EXPECT_EQ(fileType, "image/jpeg");
  EXPECT_EQ(fileBytes, jpeg);
}

TEST_F(HttpClientLoopbackTest, GetDeliversBytesWithProgressAndFailsOnErrorStatus) {
  LoopbackServer server;
  // 300 KiB of varied bytes, so any lost or reordered byte would show in the comparison.
  std::string big(size_t{300} * 1024, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  server.routes().Get("/big.gif", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(big, "image/gif");
  });
  server.routes().Get("/missing.gif", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("not here", "text/plain");
  });
  server.start();

  std::mutex mutex;
  std::vector<std::pair<std::int64_t, std::int64_t>> reports;
  bool done = false;
  std::string bytes;
  bool failed = true;
  HttpClient client;
  client.GET(
      server.url("/big.gif"),
      [&](std::int64_t received, std::int64_t expected) {
        // Progress may be reported off the test thread, so reports is guarded by the mutex, which
        // the test also takes before reading it.
        std::lock_guard lock(mutex);
        reports.emplace_back(received, expected);
      },
      [&](const HttpResponse& response, const HttpError* error) {
        bytes = response.body;
        failed = error != nullptr;
        done = true;
      });
  ASSERT_TRUE(waitFor([&] { return done; }));
  EXPECT_FALSE(failed);
  EXPECT_EQ(bytes, big);
  std::lock_guard lock(mutex);
  ASSERT_FALSE(reports.empty());
  // received never decreases and ends at the full size; the expected total matches because
  // set_content sends a length.
  for (size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].first, reports[i - 1].first);
  EXPECT_EQ(reports.back().first, static_cast<std::int64_t>(big.size()));
  EXPECT_EQ(reports.back().second, static_cast<std::int64_t>(big.size()));

  done = false;
  std::optional<HttpError> error;
  std::string body;
  // The empty argument passes no progress callback.
  client.GET(server.url("/missing.gif"), {}, [&](const HttpResponse& response, const HttpError* e) {
    if (e) error = *e;
    body = response.body;
    done = true;
  });
  ASSERT_TRUE(waitFor([&] { return done; }));
  ASSERT_TRUE(error);
  // A 404 is a failure that carries its status, yet its body is still handed over.
  EXPECT_EQ(error->code, URLError::BadServerResponse);
  EXPECT_EQ(error->statusCode, 404);
  EXPECT_EQ(body, "not here");
}

TEST_F(HttpClientLoopbackTest, AnAnswerLongerThanItsLimitEndsTheRequestWithTheLengthFailure) {
  // Small limits, so the answers stay small: 2000 bytes for API answers, 3000 for downloads.
  BodyLimits::set(1000, 2000, 3000);
  auto json = [](std::size_t size) {
    // The prefix is 21 characters, so size 2000 pads with 1,977 p characters, and the closing two
    // make exactly 2,000 bytes.
    std::string text = "{\"Status\":\"y\",\"Pad\":\"";
    text.append(size - text.size() - 2, 'p');
    return text + "\"}";
  };
  LoopbackServer server;
  server.routes().Post("/answer", [&](const httplib::Request& req, httplib::Response& res) {
    res.set_content(json(std::stoul(req.get_param_value("size"))), "application/json");
  });
  // No length announced: the limit is found while the body arrives.
  server.routes().Post("/stream", [&](const httplib::Request&, httplib::Response& res) {
    // Endless 500-byte chunks of spaces with no length announced; the 2,000-byte limit is passed
    // on the fifth chunk.
    res.set_chunked_content_provider("application/json",
                                     [](size_t offset, httplib::DataSink& sink) {
                                       const std::string chunk(500, ' ');
                                       sink.write(chunk.data(), chunk.size());
                                       if (offset > 1000000) sink.done();
                                       return true;
                                     });
  });
  server.routes().Get("/file", [&](const httplib::Request& req, httplib::Response& res) {
    res.set_content(std::string(std::stoul(req.get_param_value("size")), 'g'), "image/gif");
  });
  server.start();

  struct Case {
    std::string method;
    std::string path;
    bool fails;
  };
  // Bodies of 2,000 and 3,000 bytes pass and one byte more fails; a 2,500-byte download passes
  // because GET uses the download limit, not the API one.
  const Case cases[] = {
      {"POST", "/answer?size=2000", false},
      {"POST", "/answer?size=2001", true},
      {"POST", "/stream", true},
      {"GET", "/file?size=3000", false},
      {"GET", "/file?size=3001", true},
      {"GET", "/file?size=2500", false},
  };
  HttpClient client;
  for (const Case& c : cases) {
    std::optional<HttpError> error;
    std::string body;
    bool done = false;
    if (c.method == "POST") {
      JsonOutcome out;
      postJson(client, server.url(c.path), {}, out);
      ASSERT_TRUE(waitFor([&] { return out.done; })) << c.path;
      error = out.error;
    } else {
      client.GET(server.url(c.path), {}, [&](const HttpResponse& response, const HttpError* e) {
        if (e) error = *e;
        body = response.body;
        done = true;
      });
      ASSERT_TRUE(waitFor([&] { return done; })) << c.path;
    }
    EXPECT_EQ(error.has_value(), c.fails) << c.path;
    if (error && c.fails) {
      EXPECT_EQ(error->code, URLError::DataLengthExceedsMaximum) << c.path;
      EXPECT_EQ(error->failingURL, server.url(c.path)) << c.path;
      // A GET stopped by the limit hands over no body.
      EXPECT_TRUE(body.empty()) << c.path;
    }
  }
}

TEST_F(HttpClientLoopbackTest, CookiesOfAnAnswerGoWithLaterRequestsAndEveryRedirectHop) {
  LoopbackServer server;
  std::string cookieAtHome, cookieAtEcho, methodAtHome;
  server.routes().Post("/Login/App", [&](const httplib::Request&, httplib::Response& res) {
    // The cookie comes on the 302 itself, so it must be stored before the redirect is followed.
    res.set_header("Set-Cookie", "sid=abc123; Path=/; HttpOnly");
    res.set_redirect(server.url("/home"), 302);
  });
  server.routes().Get("/home", [&](const httplib::Request& req, httplib::Response& res) {
    cookieAtHome = req.get_header_value("Cookie");
    methodAtHome = req.method;
    res.set_content("{\"Status\":\"y\"}", "application/json");
  });
  server.routes().Post("/echo", [&](const httplib::Request& req, httplib::Response& res) {
    cookieAtEcho = req.get_header_value("Cookie");
    res.set_content("{}", "application/json");
  });
  server.start();

  HttpClient client;
  JsonOutcome login;
  postJson(client, server.url("/Login/App"), {{"openid", "o1"}}, login);
  ASSERT_TRUE(waitFor([&] { return login.done; }));
  ASSERT_FALSE(login.error) << login.error->message;
  // The 302 after a POST is followed as GET, and that hop carries the cookie just set.
  EXPECT_EQ(methodAtHome, "GET");
  EXPECT_EQ(cookieAtHome, "sid=abc123");

  const auto stored = CookieStorage::shared().cookies();
  ASSERT_EQ(stored.size(), 1u);
  // The domain is the host alone, without the port.
  EXPECT_EQ(stored[0].domain, "127.0.0.1");
  EXPECT_TRUE(stored[0].httpOnly);

  JsonOutcome echo;
  // A second client uses the same shared store, so it sends the cookie too.
  HttpClient another;
  postJson(another, server.url("/echo"), {}, echo);
  ASSERT_TRUE(waitFor([&] { return echo.done; }));
  EXPECT_EQ(cookieAtEcho, "sid=abc123");
}

// A sign-in answer that sets its session cookie and then sixty more (or two hundred of 1 KB),
// over the wire: the next request still carries the session cookie.
TEST_F(HttpClientLoopbackTest, ASignInAnswerFloodingCookiesAfterItsSessionCookieStaysSignedIn) {
  struct Flood {
    const char* what;
    int count;
    size_t valueBytes;
  };
  for (const Flood& f :
       {Flood{"sixty small ones", 60, 8}, Flood{"two hundred of 1 KB", 200, 1000}}) {
    SCOPED_TRACE(f.what);
    CookieStorage::shared().deleteAllCookies();
    LoopbackServer server;
    std::string cookieAtMine;
    server.routes().Post(
        "/Login/MobileLogin", [&](const httplib::Request&, httplib::Response& res) {
          // Each set_header call adds one more Set-Cookie line, so the answer carries the session
          // cookie first and then the flood.
          res.set_header("Set-Cookie", "MirthlySession=s3cr3t; Path=/; HttpOnly");
          for (int i = 0; i < f.count; ++i) {
            res.set_header("Set-Cookie", "f" + std::to_string(i) + "=" +
                                             std::string(f.valueBytes, 'v') + "; Path=/");
          }
          res.set_content("{\"Status\":\"y\"}", "application/json");
        });
    server.routes().Post("/Mine/Index", [&](const httplib::Request& req, httplib::Response& res) {
      cookieAtMine = req.get_header_value("Cookie");
      res.set_content("{}", "application/json");
    });
    server.start();

    HttpClient client;
    JsonOutcome login;
    postJson(client, server.url("/Login/MobileLogin"), {{"phone", "13800000000"}}, login);
    ASSERT_TRUE(waitFor([&] { return login.done; }));
    ASSERT_FALSE(login.error) << login.error->message;

    JsonOutcome mine;
    postJson(client, server.url("/Mine/Index"), {}, mine);
    ASSERT_TRUE(waitFor([&] { return mine.done; }));
    // rfind from position 0 checks that the header starts with the session cookie.
    EXPECT_EQ(cookieAtMine.rfind("MirthlySession=s3cr3t", 0), 0u) << cookieAtMine;
    // The whole header also stays within the per-request byte bound.
    EXPECT_LE(cookieAtMine.size(), CookieStorage::kMaximumCookieHeaderBytes);
  }
}

}  // namespace
}  // namespace kit
