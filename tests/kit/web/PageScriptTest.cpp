#include "kit/web/PageScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  EXPECT_EQ(script.evaluate("location.host + '|' + location.pathname + '|' + location.search + '|' + location.hash", "t"),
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

TEST(PageScriptTest, RunawayCodeStopsAtTheTimeLimitEvenInsideItsOwnToString) {
  Host host;
  PageScript script(host);
  EXPECT_EQ(script.evaluate("while (true) {}", "t"), std::nullopt);
  EXPECT_EQ(script.evaluate("try { while (true) {} } catch (e) { 'caught' }", "t"), std::nullopt);
  EXPECT_EQ(script.evaluate("({ toString: function () { for (;;) {} } })", "t"), std::nullopt);
  EXPECT_EQ(script.evaluate("'alive'", "t"), "alive");
}

TEST(PageScriptTest, ThePageHeapIsCappedAndTheEngineSurvivesReachingTheCap) {
  Host host;
  PageScript script(host);
  EXPECT_EQ(script.evaluate("var a = []; for (var i = 0; i < 1e8; i++) { a.push('x' + i); } a.length", "t"),
            std::nullopt);
  EXPECT_LE(script.heapBytes(), PageScript::kHeapCapBytes);
  script.evaluate("a = null", "t");
  EXPECT_EQ(script.evaluate("'still working'", "t"), "still working");
}

}  // namespace
}  // namespace kit
