// Page loads without a view: a host that records what it is told, the fake network and the
// manual clock of the main loop.

#include "kit/web/PageLoads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/net/BodyLimits.h"
#include "kit/testing/FakeTransport.h"
#include "kit/testing/TestHome.h"

namespace kit::testing {
namespace {

// Base of every test address; pageLoadResolve puts it in front of any reference that begins with
// '/', and the fake network answers by path alone.
constexpr const char* kHost = "http://pages.test";

// Stands in for the view: each callback is kept as one string in `events`. A shown page can be
// completed at once, so a load finishes within the same run of the main loop.
class RecordingHost : public PageLoadsHost {
 public:
  // What happened, in order: "ask <type> <url>", "start", "show <url>: <html>", "finish",
  // "fail <code> <url>".
  std::vector<std::string> events;
  std::vector<std::string> refused;  // address prefixes
  bool completeOnShow = true;
  // Held weakly and set by the fixture after create; once the loads are gone, lock gives nothing
  // and showing completes nothing.
  std::weak_ptr<PageLoads> loads;
  // Called after "start" is recorded, so a test can begin another load from inside
  // pageLoadDidStart.
  std::function<void()> onStart;

  bool pageLoadShouldStart(const URLRequest& request, WebViewNavigationType type) override {
    // The ask is recorded before the refusal check, so a refused load still leaves its "ask"
    // event.
    events.push_back("ask " + std::to_string(static_cast<int>(type)) + " " + request.url);
    for (const auto& prefix : refused) {
      // rfind with a start of 0 looks only at position 0, so this is a starts-with test.
      if (request.url.rfind(prefix, 0) == 0) return false;
    }
    return true;
  }
  void pageLoadDidStart() override {
    events.push_back("start");
    if (onStart) onStart();
  }
  void pageLoadShow(std::string_view html, const std::string& url) override {
    events.push_back("show " + url + ": " + std::string(html));
    // With this on, "finish" follows "show" without the test calling pageComplete; the first test
    // turns it off to see a shown page still loading.
    if (completeOnShow) {
      if (auto l = loads.lock()) l->pageComplete();
    }
  }
  void pageLoadDidFinish() override { events.push_back("finish"); }
  void pageLoadDidFail(const HttpError& error) override {
    events.push_back("fail " + std::to_string(error.code) + " " + error.failingURL);
  }
  std::string pageLoadResolve(const std::string& reference) override {
    return reference.rfind('/', 0) == 0 ? std::string(kHost) + reference : reference;
  }

  // The events since the last call.
  std::vector<std::string> take() {
    std::vector<std::string> taken;
    // Swapping leaves `events` empty, so the next take returns only later events.
    taken.swap(events);
    return taken;
  }
};

// Builds the same text pageLoadShouldStart records, with the navigation type as its integer value.
std::string ask(WebViewNavigationType type, const std::string& url) {
  return "ask " + std::to_string(static_cast<int>(type)) + " " + url;
}

class PageLoadsTest : public ::testing::Test {
 protected:
  PageLoadsTest() {
    host = std::make_shared<RecordingHost>();
    // The host must exist first, since create is given it; the weak link back is filled in on the
    // next line.
    loads = PageLoads::create(host);
    host->loads = loads;
    page("/a", "<p>A");
    page("/b", "<p>B");
  }

  // `delay` is in seconds of the main loop's clock; with 0 the answer arrives on the next run().
  void page(const std::string& path, const std::string& html, double delay = 0) {
    FakeTransport::Answer answer;
    answer.body = html;
    answer.contentType = "text/html";
    answer.delay = delay;
    net.respond("GET", path, answer);
  }
  // Runs the main loop for `seconds` of its clock.
  void run(double seconds = 0) {
    // Two steps: with the default of 0, the loop gets two turns while its clock stays still.
    home.advance(0);
    home.advance(seconds);
  }

  TestHome home;
  FakeTransport net;
  std::shared_ptr<RecordingHost> host;
  std::shared_ptr<PageLoads> loads;
};

TEST_F(PageLoadsTest, ALoadIsAskedStartedShownAndFinishesOnlyOnceThePageIsComplete) {
  // Completion is left to the test, so "finish" can be checked to wait for pageComplete.
  host->completeOnShow = false;
  loads->load(URLRequest{std::string(kHost) + "/a"});
  EXPECT_TRUE(loads->isLoading());
  EXPECT_EQ(loads->request().url, std::string(kHost) + "/a");
  run();
  // Showing needs the main loop; the ask and the start already came from load itself, as the
  // cancel test shows by taking events before any run.
  EXPECT_EQ(host->take(),
            (std::vector<std::string>{ask(WebViewNavigationType::Other, std::string(kHost) + "/a"),
                                      "start", "show http://pages.test/a: <p>A"}));
  EXPECT_TRUE(loads->isCommitted());
  EXPECT_EQ(loads->pageURL(), std::string(kHost) + "/a");
  // The serial counts pages shown: the first page gives 1.
  EXPECT_EQ(loads->pageSerial(), 1u);
  loads->pageComplete();
  EXPECT_EQ(host->take(), std::vector<std::string>{"finish"});
  EXPECT_FALSE(loads->isLoading());
  // A page already complete finishes nothing more.
  loads->pageComplete();
  EXPECT_TRUE(host->take().empty());
}

TEST_F(PageLoadsTest, HistoryPushesReplacesOnReloadAndMovesBackAndForward) {
  loads->load(URLRequest{std::string(kHost) + "/a"});
  run();
  loads->load(URLRequest{std::string(kHost) + "/b"});
  run();
  EXPECT_TRUE(loads->canGoBack());
  EXPECT_FALSE(loads->canGoForward());
  // Drops the events of the two loads above so later checks see only what follows.
  host->take();

  loads->goBack();
  run();
  EXPECT_EQ(host->take().front(),
            ask(WebViewNavigationType::BackForward, std::string(kHost) + "/a"));
  EXPECT_EQ(loads->pageURL(), std::string(kHost) + "/a");
  EXPECT_FALSE(loads->canGoBack());
  EXPECT_TRUE(loads->canGoForward());

  // A reload replaces the entry: forward still leads to /b.
  loads->reload();
  run();
  EXPECT_EQ(host->take().front(), ask(WebViewNavigationType::Reload, std::string(kHost) + "/a"));
  EXPECT_TRUE(loads->canGoForward());
  loads->goForward();
  run();
  EXPECT_EQ(loads->pageURL(), std::string(kHost) + "/b");
  EXPECT_FALSE(loads->canGoForward());

  // A new page from the middle of the history drops what lay ahead of it.
  loads->goBack();
  run();
  loads->load(URLRequest{"about:blank"});
  run();
  EXPECT_FALSE(loads->canGoForward());
  loads->goBack();
  run();
  EXPECT_EQ(loads->pageURL(), std::string(kHost) + "/a");

  // A page loaded from a string is shown again from it.
  loads->load(URLRequest{std::string(kHost) + "/s"}, "<p>String");
  run();
  loads->reload();
  run();
  EXPECT_EQ(host->events.back(), "finish");
  EXPECT_EQ(host->events[host->events.size() - 2], "show http://pages.test/s: <p>String");
  // Neither the first load nor the reload went to the network for /s.
  EXPECT_TRUE(net.requestsTo("/s").empty());
}

TEST_F(PageLoadsTest, ANewLoadCancelsTheOneUnderWayWhoseAnswerIsThenDropped) {
  // Answers only after 1 s of the loop's clock, so run(0.1) leaves it under way.
  page("/slow", "<p>Slow", 1.0);
  loads->load(URLRequest{std::string(kHost) + "/slow"});
  run(0.1);
  host->take();
  loads->load(URLRequest{std::string(kHost) + "/a"});
  // All from within the second load call: it is asked first, then the slow load is failed as
  // cancelled, then the new one starts.
  EXPECT_EQ(
      host->take(),
      (std::vector<std::string>{
          ask(WebViewNavigationType::Other, std::string(kHost) + "/a"),
          "fail " + std::to_string(URLError::Cancelled) + " http://pages.test/slow", "start"}));
  // Two seconds pass the slow answer's delay, yet only /a is shown: the dropped answer never
  // reaches the host.
  run(2);
  EXPECT_EQ(host->take(), (std::vector<std::string>{"show http://pages.test/a: <p>A", "finish"}));

  // Stopped, a load reports itself cancelled and shows nothing later.
  loads->load(URLRequest{std::string(kHost) + "/slow"});
  // Stopped before any run: the slow page never shows, so the page stays /a.
  loads->stop();
  EXPECT_FALSE(loads->isLoading());
  run(2);
  EXPECT_EQ(host->take().back(),
            "fail " + std::to_string(URLError::Cancelled) + " http://pages.test/slow");
  EXPECT_EQ(loads->pageURL(), std::string(kHost) + "/a");
}

TEST_F(PageLoadsTest, AHostThatStartsAnotherLoadWhileOneStartsGetsOnlyTheLaterPage) {
  bool once = true;
  host->onStart = [&] {
    // Guards against /b's own start calling back again and loading /b without end.
    if (!once) return;
    once = false;
    loads->load(URLRequest{std::string(kHost) + "/b"});
  };
  loads->load(URLRequest{std::string(kHost) + "/a"});
  run();
  const auto events = host->take();
  EXPECT_EQ(std::count(events.begin(), events.end(), "show http://pages.test/b: <p>B"), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "show http://pages.test/a: <p>A"), 0);
  // The /a load was replaced before the main loop ran, so it never reached the network.
  EXPECT_TRUE(net.requestsTo("/a").empty());
}

TEST_F(PageLoadsTest, RefusalsAndAddressesOfOtherSchemesLoadNothing) {
  host->refused = {std::string(kHost) + "/b"};
  loads->load(URLRequest{std::string(kHost) + "/b"});
  // Not refused by the host, yet an address of this scheme is only asked about and never started.
  loads->load(URLRequest{"ioscallback://closeCurrentWindow"});
  run();
  EXPECT_EQ(host->take(),
            (std::vector<std::string>{
                ask(WebViewNavigationType::Other, std::string(kHost) + "/b"),
                ask(WebViewNavigationType::Other, "ioscallback://closeCurrentWindow")}));
  EXPECT_FALSE(loads->isLoading());
  // Neither load counted as a page.
  EXPECT_EQ(loads->pageSerial(), 0u);

  // A link to a place on the page shown is asked and loads nothing.
  loads->load(URLRequest{std::string(kHost) + "/a"});
  run();
  host->take();
  loads->navigateFromPage("/a#part", WebViewNavigationType::LinkClicked,
                          PageLoads::Initiator::User);
  run();
  EXPECT_EQ(host->take(), std::vector<std::string>{ask(WebViewNavigationType::LinkClicked,
                                                       std::string(kHost) + "/a#part")});
}

TEST_F(PageLoadsTest, FailuresCarryTheirCodeAndAddressAndLeaveThePageShown) {
  loads->load(URLRequest{std::string(kHost) + "/a"});
  run();
  net.fail("GET", "/down", URLError::NotConnectedToInternet);
  const std::filesystem::path missing = home.path() / "missing.html";
  // One byte over the limit, used both as a network answer and as a string page.
  const std::string tooLong(BodyLimits::webPageBytes() + 1, 'x');
  FakeTransport::Answer longAnswer;
  longAnswer.body = tooLong;
  longAnswer.contentType = "text/html";
  net.respond("GET", "/long", longAnswer);
  struct Case {
    std::string url;
    // When set, the page is loaded from this text instead of the address.
    std::optional<std::string> html;
    int code;
  } cases[] = {
      {std::string(kHost) + "/down", std::nullopt, URLError::NotConnectedToInternet},
      {"file://" + missing.string(), std::nullopt, PageLoads::kFileDoesNotExistErrorCode},
      {std::string(kHost) + "/long", std::nullopt, PageLoads::kPageTooLargeErrorCode},
      {std::string(kHost) + "/string", tooLong, PageLoads::kPageTooLargeErrorCode},
  };
  for (const auto& c : cases) {
    host->take();
    loads->load(URLRequest{c.url}, c.html);
    run();
    const auto events = host->take();
    ASSERT_FALSE(events.empty()) << c.url;
    // Each failure is the last event and carries the address exactly as it was given to load.
    EXPECT_EQ(events.back(), "fail " + std::to_string(c.code) + " " + c.url);
    EXPECT_FALSE(loads->isLoading()) << c.url;
    EXPECT_EQ(loads->pageURL(), std::string(kHost) + "/a") << c.url;
  }
  // Still 1: none of the four failures counted as a page.
  EXPECT_EQ(loads->pageSerial(), 1u);
}

TEST_F(PageLoadsTest, PicturesAndPlainTextAreWrappedAndAFileIsReadFromDisk) {
  FakeTransport::Answer picture;
  picture.body = "GIF89a";
  picture.contentType = "image/gif";
  net.respond("GET", "/p.gif", picture);
  loads->load(URLRequest{std::string(kHost) + "/p.gif"});
  run();
  // Index 2 comes after "ask" and "start".
  EXPECT_EQ(host->events[2],
            "show http://pages.test/p.gif: <html><body style=\"margin:0\"><img "
            "src=\"http://pages.test/p.gif\"></body></html>");

  const std::filesystem::path text = home.path() / "note.txt";
  // The temporary stream is flushed and closed at the end of the statement, before the load reads
  // the file.
  std::ofstream(text) << "a<b & c";
  host->take();
  loads->load(URLRequest{"file://" + text.string()});
  run();
  // '<' and '&' are escaped inside the pre block.
  EXPECT_EQ(host->events[2], "show file://" + text.string() +
                                 ": <html><body><pre>a&lt;b &amp; c</pre></body></html>");
}

TEST_F(PageLoadsTest, AFileIsOpenedOnlyFromAFilePageWhileFileAccessIsOn) {
  const std::filesystem::path file = home.path() / "page.html";
  std::ofstream(file) << "<p>File";
  const std::string fileURL = "file://" + file.string();

  loads->load(URLRequest{std::string(kHost) + "/a"});
  run();
  host->take();
  loads->navigateFromPage(fileURL, WebViewNavigationType::LinkClicked, PageLoads::Initiator::User);
  run();
  // From an http page, a file link is dropped without even an ask.
  EXPECT_TRUE(host->take().empty());  // refused before the host is asked

  // A load made by the app may open a file; links from that file page may then open files too.
  loads->load(URLRequest{fileURL});
  run();
  EXPECT_TRUE(loads->pageIsFile());
  host->take();
  loads->navigateFromPage(fileURL, WebViewNavigationType::LinkClicked, PageLoads::Initiator::User);
  run();
  EXPECT_EQ(host->take().back(), "finish");

  // With file access off, even a file page may not open a file.
  loads->setAllowsFileAccess(false);
  loads->navigateFromPage(fileURL, WebViewNavigationType::LinkClicked, PageLoads::Initiator::User);
  run();
  EXPECT_TRUE(host->take().empty());
}

TEST_F(PageLoadsTest, AScriptsLastLocationWinsAndGoesOnlyWhileItsPageIsShown) {
  loads->load(URLRequest{std::string(kHost) + "/a"});
  run();
  host->take();
  loads->scriptNavigate("/b");
  // Replaces the /b navigation above: only the last location is kept.
  loads->scriptNavigate("ioscallback://copy?str=x&tip=y");
  loads->flushScriptNavigation(PageLoads::Initiator::Page);
  EXPECT_TRUE(host->events.empty());  // from the main loop, after the script
  run();
  // Only the bridge address is asked, and it loads nothing.
  EXPECT_EQ(host->take(), std::vector<std::string>{
                              ask(WebViewNavigationType::Other, "ioscallback://copy?str=x&tip=y")});

  // A page that went before the main loop came round takes its navigation with it.
  loads->load(URLRequest{std::string(kHost) + "/b"});
  loads->scriptReload();
  loads->flushScriptNavigation(PageLoads::Initiator::Page);
  run();
  host->take();
  // A second turn of the loop still brings no reload.
  run();
  EXPECT_TRUE(host->take().empty());
  EXPECT_EQ(loads->pageURL(), std::string(kHost) + "/b");

  // Queued while /b is shown, the reload goes.
  loads->scriptReload();
  loads->flushScriptNavigation(PageLoads::Initiator::Page);
  run();
  EXPECT_EQ(host->take().front(), ask(WebViewNavigationType::Reload, std::string(kHost) + "/b"));
}

TEST_F(PageLoadsTest, APageNavigatesByItselfOnlyAFewTimesASecondButSendsEveryBridgeCommand) {
  const int limit = PageLoads::kSelfNavigationsPerSecond;
  struct Case {
    PageLoads::Initiator initiator;
    std::string url;
    bool reload;
    int goes;  // of ten in one instant
  } cases[] = {
      {PageLoads::Initiator::Page, "/b", false, limit},
      {PageLoads::Initiator::Page, "", true, limit},
      {PageLoads::Initiator::Page, "ioscallback://copy?str=x&tip=y", false, 10},
      {PageLoads::Initiator::User, "/b", false, 10},
      {PageLoads::Initiator::App, "", true, 10},
  };
  for (const auto& c : cases) {
    // Moves the clock a second on so the previous case's navigations no longer count.
    home.advance(1);  // a new second
    // A load made by the app itself is not counted against the page.
    loads->load(URLRequest{std::string(kHost) + "/a"});
    run();
    host->take();
    int asked = 0;
    // run() with no time keeps the clock still, so all ten fall in the same second.
    for (int i = 0; i < 10; ++i) {
      if (c.reload) {
        loads->scriptReload();
      } else {
        loads->scriptNavigate(c.url);
      }
      loads->flushScriptNavigation(c.initiator);
      run();
      for (const auto& event : host->take()) {
        if (event.rfind("ask ", 0) == 0) ++asked;
      }
    }
    EXPECT_EQ(asked, c.goes) << c.url << " " << static_cast<int>(c.initiator);
  }

  // A second later the page may again.
  home.advance(1);
  loads->scriptReload();
  loads->flushScriptNavigation(PageLoads::Initiator::Page);
  run();
  EXPECT_EQ(host->take().front(), ask(WebViewNavigationType::Reload, std::string(kHost) + "/a"));
}

TEST_F(PageLoadsTest, LoadsOfAHostThatIsGoneEndQuietly) {
  page("/slow", "<p>Slow", 1.0);
  loads->load(URLRequest{std::string(kHost) + "/slow"});
  // Drops the fixture's only reference to the host while the slow load is under way.
  host.reset();
  run(2);
  loads->load(URLRequest{std::string(kHost) + "/a"});
  run();
  // With the host gone, neither the slow page nor /a counts as shown, and the test expects both
  // loads to end without any error.
  EXPECT_EQ(loads->pageSerial(), 0u);
}

}  // namespace
}  // namespace kit::testing
