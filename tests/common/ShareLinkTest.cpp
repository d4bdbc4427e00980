// Share links and the stored share domain.

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/ContentKind.h"
#include "common/MemberSession.h"
#include "common/MirthlyManager.h"
#include "common/ShareDomain.h"
#include "common/ShareLink.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/testing/FakeTransport.h"
#include "kit/testing/TestHome.h"

namespace mirthly {
namespace {

// Maps each numeric type code through its ContentKind share letter into a link, with and without a
// member.
TEST(ShareLinkTest, LinkTable) {
  struct Case {
    const char* name;
    std::string type;
    std::string domain;
    std::string id;
    std::optional<std::string> member;
    bool isNew;
    std::string link;
  };
  // Expected links: a member adds ?memberid=…, and isnew=1 is added only when isNew is set. A
  // signed-out share has no query even with isNew true.
  const Case cases[] = {
      {"picture, signed out", "1", "s.test", "12", std::nullopt, true,
       "http://s.test/i/detail/12.html"},
      {"joke, signed in", "2", "s.test", "7", "88", true,
       "http://s.test/p/detail/7.html?memberid=88&isnew=1"},
      {"video, signed in", "3", "s.test", "5", "88", true,
       "http://s.test/v/detail/5.html?memberid=88&isnew=1"},
      {"article of the mixed lists, signed in", "4", "s.test", "9", "88", false,
       "http://s.test/a/detail/9.html?memberid=88"},
      {"article, signed out", "4", "s.test", "9", std::nullopt, false,
       "http://s.test/a/detail/9.html"},
      // The host keeps its letters "id": the item id is never spliced into it.
      {"domain holding id", "3", "video.android.test", "42", std::nullopt, true,
       "http://video.android.test/v/detail/42.html"},
      {"domain holding id, signed in", "1", "vid.test", "42", "7", true,
       "http://vid.test/i/detail/42.html?memberid=7&isnew=1"},
  };
  // forType returns a pointer that is null for unknown codes; ASSERT stops the test at the first
  // code that has no kind.
  for (const Case& c : cases) {
    const ContentKind* kind = ContentKind::forType(c.type);
    ASSERT_TRUE(kind) << c.name;
    EXPECT_EQ(ShareLink::format(kind->shareLetter, c.domain, c.id, c.member, c.isNew), c.link)
        << c.name;
  }
  // Matching is exact: an empty string, codes outside 1–4, a trailing blank and a word all give
  // null.
  for (const char* type : {"", "0", "5", "3 ", "视频"}) {
    EXPECT_FALSE(ContentKind::forType(type)) << "type '" << type << "' has no link";
  }
}

TEST(ShareLinkTest, MemberSuffixFollowsTheSession) {
  kit::testing::TestHome home;
  kit::UserDefaults& defaults = kit::UserDefaults::standard();
  // The member id is read from this defaults key, but it is appended only while the session
  // reports signed in.
  defaults.setObject(MemberSession::kID, "315");
  MemberSession::setLoggedIn(false);
  EXPECT_EQ(ShareLink::forMember('v', "s.test", "5"), "http://s.test/v/detail/5.html");
  MemberSession::setLoggedIn(true);
  EXPECT_EQ(ShareLink::forMember('v', "s.test", "5"),
            "http://s.test/v/detail/5.html?memberid=315&isnew=1");
  // The calls above leave out isNew and get isnew=1, so it defaults to true.
  EXPECT_EQ(ShareLink::forMember('a', "s.test", "5", /*isNew=*/false),
            "http://s.test/a/detail/5.html?memberid=315");
}

// Cases run in order against one store, so a rejected answer leaves the last accepted domain in
// place, and the stored column carries it forward until a new good answer replaces it.
TEST(ShareDomainTest, StoresOnlyAGoodAnswerAndFetchAlwaysGoesOn) {
  kit::testing::TestHome home;
  kit::testing::FakeTransport net;
  MirthlyManager::setApiHost("http://api.test");
  kit::UserDefaults& defaults = kit::UserDefaults::standard();
  EXPECT_FALSE(ShareDomain::stored());

  const auto domain = [&](const std::string& text) {
    net.respondJson("POST", "/Info/ShareDomain", {{"Status", "y"}, {"Domain", text}});
  };
  // A host name of `length` characters: labels of 63 and the rest.
  const auto labels = [](size_t length) {
    std::string host;
    while (host.size() < length) {
      if (!host.empty()) host += '.';
      host += std::string(std::min<size_t>(63, length - host.size()), 'b');
    }
    return host;
  };
  struct Case {
    const char* name;
    std::function<void()> script;
    std::string stored;  // what the defaults hold afterwards
  };
  // Accepted: a host of at most 253 characters with labels of 1–63 characters that do not start
  // with a hyphen, and an optional port from 1 to 65535. A path, @, query, blank, empty label or
  // empty port is refused.
  const Case cases[] = {
      {"good answer",
       [&] {
         net.respondJson("POST", "/Info/ShareDomain", {{"Status", "y"}, {"Domain", "a.test"}});
       },
       "a.test"},
      {"Status n",
       [&] {
         net.respondJson("POST", "/Info/ShareDomain", {{"Status", "n"}, {"Domain", "b.test"}});
       },
       "a.test"},
      {"no Domain",
       [&] {
         net.respondJson("POST", "/Info/ShareDomain", {{"Status", "y"}});
       },
       "a.test"},
      {"empty Domain",
       [&] {
         net.respondJson("POST", "/Info/ShareDomain", {{"Status", "y"}, {"Domain", ""}});
       },
       "a.test"},
      {"number Domain",
       [&] {
         net.respondJson("POST", "/Info/ShareDomain", {{"Status", "y"}, {"Domain", 3}});
       },
       "a.test"},
      {"empty answer",
       [&] {
         kit::testing::FakeTransport::Answer empty;
         net.respond("POST", "/Info/ShareDomain", empty);
       },
       "a.test"},
      {"failure", [&] { net.fail("POST", "/Info/ShareDomain", -1009); }, "a.test"},
      {"host and port", [&] { domain("127.0.0.1:8080"); }, "127.0.0.1:8080"},
      // Anything but a host name would change where every link leads, or swell the settings.
      {"a path", [&] { domain("evil.test/x"); }, "127.0.0.1:8080"},
      {"a member part", [&] { domain("a.test@evil.test"); }, "127.0.0.1:8080"},
      {"a query", [&] { domain("a.test?x=1"); }, "127.0.0.1:8080"},
      {"a blank", [&] { domain("a .test"); }, "127.0.0.1:8080"},
      {"an empty label", [&] { domain("a..test"); }, "127.0.0.1:8080"},
      {"a label from a hyphen", [&] { domain("-a.test"); }, "127.0.0.1:8080"},
      {"a label of 64", [&] { domain(std::string(64, 'a') + ".test"); }, "127.0.0.1:8080"},
      {"port 0", [&] { domain("a.test:0"); }, "127.0.0.1:8080"},
      {"port 65536", [&] { domain("a.test:65536"); }, "127.0.0.1:8080"},
      {"an empty port", [&] { domain("a.test:"); }, "127.0.0.1:8080"},
      {"254 characters", [&] { domain(labels(254)); }, "127.0.0.1:8080"},
      {"a megabyte", [&] { domain(std::string(1 << 20, 'a')); }, "127.0.0.1:8080"},
      {"253 characters, port 65535", [&] { domain(labels(253) + ":65535"); },
       labels(253) + ":65535"},
      {"second good answer",
       [&] {
         net.respondJson("POST", "/Info/ShareDomain", {{"Status", "y"}, {"Domain", "c.test"}});
       },
       "c.test"},
  };
  for (const Case& c : cases) {
    c.script();
    int done = 0;
    // The completion runs exactly once per fetch, whether the answer is good, refused or failed;
    // the returned request is kept for the rest of the iteration.
    auto request = ShareDomain::fetch([&] { ++done; });
    // Advancing by zero lets the already-queued answer and completion run before the checks.
    home.advance(0);
    EXPECT_EQ(done, 1) << c.name;
    // The raw defaults key and stored() must agree after every answer.
    EXPECT_EQ(defaults.stringForKey("shareDomain"), c.stored) << c.name;
    EXPECT_EQ(ShareDomain::stored(), c.stored) << c.name;
  }
  // The domain request is posted with an empty form.
  EXPECT_TRUE(net.lastRequest("/Info/ShareDomain")->form.empty());
  // Clears the API host so later tests do not inherit it.
  MirthlyManager::setApiHost("");
}

}  // namespace
}  // namespace mirthly
