#include "kit/web/PageScript.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "WebTestSupport.h"

namespace kit {
namespace {

class Host : public PageScriptHost {
 public:
  std::string title = "First";
  std::string url = "http://example.test/dir/page.html?q=1#top";
  std::vector<std::string> navigations;
  int reloads = 0;

  std::string scriptPageTitle() override { return title; }
  void scriptSetPageTitle(const std::string& t) override { title = t; }
  std::string scriptPageURL() override { return url; }
  void scriptNavigate(const std::string& u) override { navigations.push_back(u); }
  void scriptReload() override { ++reloads; }
  std::string scriptUserAgent() override { return "TestAgent"; }
};

TEST(PageScriptTest, EveryWayAPageChangesItsLocationReachesTheHost) {
  const char* forms[] = {
      "location = 'ioscallback://a'",          "window.location = 'ioscallback://a'",
      "location.href = 'ioscallback://a'",     "window.location.href = 'ioscallback://a'",
      "location.assign('ioscallback://a')",    "location.replace('ioscallback://a')",
      "document.location = 'ioscallback://a'", "document.location.href = 'ioscallback://a'",
  };
  for (const char* form : forms) {
    Host host;
    PageScript script(host);
    EXPECT_TRUE(script.evaluate(form, "test").has_value()) << form;
    ASSERT_EQ(host.navigations.size(), 1u) << form;
    EXPECT_EQ(host.navigations[0], "ioscallback://a") << form;
  }
}

TEST(PageScriptTest, TheBrowserObjectsAnswerFromThePage) {
  Host host;
  PageScript script(host);
  EXPECT_EQ(script.evaluate("document.title", "t"), "First");
  EXPECT_EQ(script.evaluate("document.title = 'Second'; document.title", "t"), "Second");
  EXPECT_EQ(host.title, "Second");
  EXPECT_EQ(script.evaluate("location.href", "t"), host.url);
  EXPECT_EQ(script.evaluate("String(window.location)", "t"), host.url);
  EXPECT_EQ(
      script.evaluate(
          "location.host + '|' + location.pathname + '|' + location.search + '|' + location.hash",
          "t"),
      "example.test|/dir/page.html|?q=1|#top");
  EXPECT_EQ(script.evaluate("navigator.userAgent", "t"), "TestAgent");
  EXPECT_EQ(script.evaluate("window === this && typeof __mirthlyNatives", "t"), "undefined");
  script.evaluate("location.reload()", "t");
  EXPECT_EQ(host.reloads, 1);
  // A page's functions stay for the app to call later.
  script.evaluate("function SetOpenID(a, b, k) { return a + '/' + b + '/' + k; }", "t");
  EXPECT_EQ(script.evaluate("SetOpenID(\"o\", \"u\", 20)", "t"), "o/u/20");
}

TEST(PageScriptTest, ResultsAreTextAndFailuresGiveNothing) {
  Host host;
  PageScript script(host);
  EXPECT_EQ(script.evaluate("undefined", "t"), "");
  EXPECT_EQ(script.evaluate("null", "t"), "");
  EXPECT_EQ(script.evaluate("1 + 1", "t"), "2");
  EXPECT_EQ(script.evaluate("'中文'", "t"), "中文");
  EXPECT_EQ(script.evaluate("var x = {", "t"), std::nullopt);
  EXPECT_EQ(script.evaluate("throw new Error('no')", "t"), std::nullopt);
  EXPECT_EQ(script.evaluate("let a = () => 1", "t"), std::nullopt);  // ES5 only
  EXPECT_EQ(script.evaluate("2 * 3", "t"), "6");
}

// Each of these runs far longer than a second on its own; most spend that time inside one
// built-in call (a join, a regular expression, a search, a property walk), between two
// instructions of the page.
const char* const kHostileScripts[] = {
    "while (true) {}",
    "/(a|a)*b/.test('aaaaaaaaaaaaaaaaaaaaaaaaaa')",
    "for (;;) { new Array(10000).join('x') }",
    "for (;;) { new Array(100000).join('x') }",
    "try { while (true) {} } catch (e) { for (;;) {} } finally { for (;;) {} }",
    "Array.prototype.indexOf.call({ length: 2000000 }, 1)",
    "var s = new Array(1 << 16).join('a'); s.indexOf(s.slice(0, 1 << 15) + 'b')",
    "var s = new Array(1 << 16).join('a'); s.split(s.slice(0, 1 << 15) + 'b').length",
    "var t = new Array(1 << 22).join('ab'); t.toUpperCase().length",
    "({ toString: function () { for (;;) {} } })",
    // One step of a regular expression that is long on its own: a class of 50,000 ranges tried
    // on each character, a back-reference comparing up to the whole input.
    "new RegExp('[' + new Array(50001).join('b-c') + ']').test(new Array(1 << 20).join('a'))",
    "/^(a*)\\1$/.test(new Array(1 << 20).join('a') + 'b')",
};

TEST(PageScriptTest, EveryHostileScriptStopsAtTheFirstLookAtTheClockPastItsBudget) {
  kit::testing::TickingScriptClock clock(0.01);  // a budget of 1 s is 100 looks at the clock
  Host host;
  PageScript script(host);
  for (const char* source : kHostileScripts) {
    PageScript::Budget budget(PageScript::kTimeLimitSeconds);
    const std::uint64_t before = script.clockChecks();
    EXPECT_EQ(script.evaluate(source, "t", budget), std::nullopt) << source;
    EXPECT_EQ(script.lastOutcome(), PageScript::Outcome::TimedOut) << source;
    EXPECT_TRUE(budget.spent()) << source;
    // The budget ends at the 100th look; the run ends at the next one.
    const std::uint64_t used = script.clockChecks() - before;
    EXPECT_GE(used, 99u) << source;
    EXPECT_LE(used, 102u) << source;
    EXPECT_EQ(script.evaluate("'alive'", "t"), "alive") << "after " << source;
  }
}

TEST(PageScriptTest, BuiltInsLookAtTheClockWhileTheyWorkAndOrdinaryCodeRarely) {
  kit::testing::TickingScriptClock clock(1e-9);  // never runs out
  Host host;
  PageScript script(host);
  struct Case {
    const char* setUp;
    const char* source;
    std::uint64_t atLeast;
    std::uint64_t atMost;
  };
  const Case cases[] = {
      // One call each, allocating nothing: 2^19 property reads; 2^20 regexp steps; 2^22 bytes
      // compared.
      {"var dense = []; for (var i = 0; i < (1 << 19); i++) dense.push(0);", "dense.indexOf(1)", 20,
       2000},
      {"", "/(?:a|a)*b/.test('aaaaaaaaaaaaaaaaaa')", 20, 2000},
      // 5,000 ranges tried on each of 1,023 characters; a back-reference compared over 4 Mi
      // characters in all.
      {"var re = new RegExp('[' + new Array(5001).join('b-c') + ']');"
       "var s = new Array(1 << 10).join('a');",
       "re.test(s)", 20, 2000},
      {"var s = new Array(1 << 12).join('a') + 'b';", "/^(a*)\\1$/.test(s)", 20, 2000},
      {"var s = new Array(1 << 12).join('a'); var n = s.slice(0, 1 << 11) + 'b';", "s.indexOf(n)",
       20, 2000},
      // A thousand instructions between two looks at the clock.
      {"", "for (var i = 0; i < 100000; i++) {} i", 20, 2000},
      {"", "1 + 1", 0, 3},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(script.evaluate(c.setUp, "t").has_value()) << c.setUp;
    const std::uint64_t before = script.clockChecks();
    EXPECT_TRUE(script.evaluate(c.source, "t").has_value()) << c.source;
    EXPECT_EQ(script.lastOutcome(), PageScript::Outcome::Completed) << c.source;
    const std::uint64_t used = script.clockChecks() - before;
    EXPECT_GE(used, c.atLeast) << c.source;
    EXPECT_LE(used, c.atMost) << c.source;
  }
}

TEST(PageScriptTest, RunsShareTheirBudgetAndASpentBudgetRunsNothing) {
  kit::testing::TickingScriptClock clock(0.01);
  Host host;
  PageScript script(host);
  PageScript::Budget budget(PageScript::kTimeLimitSeconds);
  // Quick runs take only the little they use.
  EXPECT_EQ(script.evaluate("document.title = 'one'", "t", budget), "one");
  EXPECT_EQ(script.evaluate("document.title = 'two'", "t", budget), "two");
  EXPECT_FALSE(budget.spent());
  EXPECT_GT(budget.remaining(), 0.9);
  EXPECT_EQ(script.evaluate("while (true) {}", "t", budget), std::nullopt);
  EXPECT_TRUE(budget.spent());
  EXPECT_EQ(script.evaluate("document.title = 'three'", "t", budget), std::nullopt);
  EXPECT_EQ(script.lastOutcome(), PageScript::Outcome::NotRun);
  EXPECT_EQ(host.title, "two");
  // Another budget still runs on the same page.
  PageScript::Budget other(PageScript::kAppEvaluationSeconds);
  EXPECT_EQ(script.evaluate("document.title = 'four'", "t", other), "four");
}

// A page whose every title change costs `cost` seconds of the script clock, which only those
// changes move: what a run spends is exactly the changes it makes.
class CostlyTitleHost : public Host {
 public:
  explicit CostlyTitleHost(double cost) : cost_(cost) {
    PageScript::setClock([this] { return now_; });
  }
  ~CostlyTitleHost() override { PageScript::setClock(nullptr); }
  CostlyTitleHost(const CostlyTitleHost&) = delete;
  CostlyTitleHost& operator=(const CostlyTitleHost&) = delete;
  void scriptSetPageTitle(const std::string& t) override {
    Host::scriptSetPageTitle(t);
    now_ += cost_;
  }

 private:
  double cost_;
  double now_ = 0;
};

TEST(PageScriptTest, EachRunDrawsWhatItSpentFromTheSharedBudget) {
  {
    CostlyTitleHost host(0.3);
    PageScript script(host);
    PageScript::Budget budget(PageScript::kTimeLimitSeconds);
    EXPECT_EQ(script.evaluate("document.title = 'one'", "t", budget), "one");
    EXPECT_NEAR(budget.remaining(), 0.7, 1e-9);
  }
  {
    // Three inline scripts of 0.4 s on one page load's budget: the third runs out part way.
    CostlyTitleHost host(0.4);
    PageScript script(host);
    PageScript::Budget budget(PageScript::kTimeLimitSeconds);
    const std::string source = "document.title = 'x'; for (var i = 0; i < 100000; i++) {} 'done'";
    EXPECT_EQ(script.evaluate(source, "inline script 1", budget), "done");
    EXPECT_EQ(script.evaluate(source, "inline script 2", budget), "done");
    EXPECT_NEAR(budget.remaining(), 0.2, 1e-9);
    EXPECT_EQ(script.evaluate(source, "inline script 3", budget), std::nullopt);
    EXPECT_EQ(script.lastOutcome(), PageScript::Outcome::TimedOut);
    EXPECT_TRUE(budget.spent());
  }
}

TEST(PageScriptTest, ThePageHeapIsCappedAndTheEngineSurvivesReachingTheCap) {
  Host host;
  PageScript script(host);
  EXPECT_EQ(script.evaluate(
                "var a = []; for (var i = 0; i < 1e8; i++) { a.push('x' + i); } a.length", "t"),
            std::nullopt);
  EXPECT_LE(script.heapBytes(), PageScript::kHeapCapBytes);
  script.evaluate("a = null", "t");
  EXPECT_EQ(script.evaluate("'still working'", "t"), "still working");
}

}  // namespace
}  // namespace kit
