// The cookie store: Set-Cookie rules, which cookies go with an address, and the archive.

#include <algorithm>

#include <gtest/gtest.h>

#include "kit/foundation/Dates.h"
#include "kit/net/CookieStorage.h"

namespace kit {
namespace {

// Checks the cookie store against a fixed clock: how one Set-Cookie header, read against the
// address that answered, becomes a cookie or is refused; which stored cookies an address gets and
// in what order; replacement, expiry and deletion by slot; the per-host count and per-request byte
// bounds, where room is made by dropping a cookie least recently sent; and the archive round trip.
// The fixture routes the current time to its member now, so a test moves time by adding to now.
// kNow is the starting instant, passed straight to the header parser and reached by the store
// through that time source.
constexpr double kNow = 1700000000;  // 2023-11-14 22:13:20 UTC

// Each test gets its own empty store and a clock that starts at kNow.
class CookieStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda captures this and reads now on every call, so later changes such as now += 101
    // are seen by the store.
    setCurrentTimeSourceForTesting([this] { return now; });
  }
  // Replaces the lambda, which points into this fixture, with an empty function before the fixture
  // is destroyed.
  void TearDown() override { setCurrentTimeSourceForTesting({}); }
  double now = kNow;
  CookieStorage storage;
};

// Each case parses one header as if answered by the from address at kNow, and an empty expected
// result means refusal. With no Path, /Login/App gives /Login, the path up to its last slash, and
// a relative Path falls back the same way, so /p/q gives /p. Domain is lowercased and keeps its
// leading dot. Max-Age wins over Expires, giving kNow + 60. Spaces around name and value are
// trimmed, while the inner one in "a b" stays.
TEST_F(CookieStorageTest, SetCookieHeadersFollowTheUsualRules) {
  struct Case {
    const char* header;
    const char* from;
    std::optional<HTTPCookie> expected;
  };
  using C = HTTPCookie;
  const Case cases[] = {
      {"sid=abc", "http://api.example.com/Login/App",
       C{"sid", "abc", "api.example.com", "/Login", std::nullopt, false, false}},
      {" sid = a b ; Path=/; HttpOnly", "http://api.example.com/",
       C{"sid", "a b", "api.example.com", "/", std::nullopt, false, true}},
      {"sid=1; Domain=.Example.com; Path=/my", "http://api.example.com/x",
       C{"sid", "1", ".example.com", "/my", std::nullopt, false, false}},
      {"sid=1; Max-Age=60; Expires=Wed, 09 Jun 2100 10:18:14 GMT", "http://a.example.com/",
       C{"sid", "1", "a.example.com", "/", kNow + 60, false, false}},
      {"sid=1; Expires=Wed, 09 Jun 2100 10:18:14 GMT; Secure", "https://a.example.com/",
       C{"sid", "1", "a.example.com", "/", 4116219494.0, true, false}},
      {"sid=1; Path=relative", "http://a.example.com/p/q",
       C{"sid", "1", "a.example.com", "/p", std::nullopt, false, false}},
      {"sid=1; Domain=127.0.0.1", "http://127.0.0.1:8080/",
       C{"sid", "1", "127.0.0.1", "/", std::nullopt, false, false}},
      // Ignored: no name, no "=", a domain that does not cover the host, a whole top-level
      // domain, Secure over plain http, a control character, a foreign scheme.
      {"=abc", "http://a.example.com/", std::nullopt},
      {"novalue", "http://a.example.com/", std::nullopt},
      {"sid=1; Domain=other.com", "http://a.example.com/", std::nullopt},
      {"sid=1; Domain=com", "http://a.example.com/", std::nullopt},
      {"sid=1; Secure", "http://a.example.com/", std::nullopt},
      {"sid=a\x01z", "http://a.example.com/", std::nullopt},
      {"sid=1", "file:///tmp/x", std::nullopt},
  };
  for (const Case& c : cases) {
    // Tags any failure inside the loop with the header that caused it.
    SCOPED_TRACE(c.header);
    EXPECT_EQ(HTTPCookie::fromSetCookieHeader(c.header, c.from, kNow), c.expected);
  }
}

TEST_F(CookieStorageTest, AnAddressGetsTheCookiesOfItsHostPathAndSchemeLongestPathFirst) {
  // Header names match without regard to case, so set-cookie counts and Content-Type is skipped;
  // the answer comes over https, which lets the Secure cookie in, so four are stored.
  storage.setCookiesFromResponseHeaders({{"Set-Cookie", "host=1; Path=/"},
                                         {"set-cookie", "wide=2; Domain=example.com; Path=/"},
                                         {"Set-Cookie", "deep=3; Path=/my/page"},
                                         {"Set-Cookie", "safe=4; Path=/; Secure"},
                                         {"Content-Type", "text/html"}},
                                        "https://api.example.com/Login/App");
  ASSERT_EQ(storage.cookies().size(), 4u);

  // deep comes first because its path is longest; the three on path / follow in stored order, and
  // safe goes only over https.
  EXPECT_EQ(storage.cookieHeaderForURL("https://api.example.com/my/page/1"),
            "deep=3; host=1; wide=2; safe=4");
  // /my/page covers /my/page/1 but not /my/pages, and over http safe is left out.
  EXPECT_EQ(storage.cookieHeaderForURL("http://api.example.com/my/pages"), "host=1; wide=2");
  // Only the Domain cookie reaches other hosts under example.com; host, set without Domain, stays
  // on api.example.com and is not sent even to its subdomain.
  EXPECT_EQ(storage.cookieHeaderForURL("http://www.example.com/"), "wide=2");
  // notexample.com only ends with the same letters, not on a dot boundary, so it gets nothing and
  // the header is empty.
  EXPECT_EQ(storage.cookieHeaderForURL("http://notexample.com/"), "");
  EXPECT_EQ(storage.cookieHeaderForURL("http://sub.api.example.com/"), "wide=2");
}

TEST_F(CookieStorageTest, SlotsAreReplacedExpiredCookiesVanishAndDeleteHitsOneSlot) {
  const std::string url = "http://api.example.com/";
  storage.setCookiesFromResponseHeaders({{"Set-Cookie", "sid=old; Path=/"}}, url);
  storage.setCookiesFromResponseHeaders({{"Set-Cookie", "other=x; Path=/; Max-Age=100"}}, url);
  // Same name, domain and path replace the stored cookie in its slot, so sid=new still comes
  // before other, which was stored after the first sid.
  storage.setCookiesFromResponseHeaders({{"Set-Cookie", "sid=new; Path=/"}}, url);
  EXPECT_EQ(storage.cookieHeaderForURL(url), "sid=new; other=x");

  // 101 seconds on, other's Max-Age of 100 has run out and it is left out of the header.
  now += 101;
  EXPECT_EQ(storage.cookieHeaderForURL(url), "sid=new");
  // Max-Age=0 removes the stored sid; cookies() is then empty, so the expired other is not listed
  // either.
  storage.setCookiesFromResponseHeaders({{"Set-Cookie", "sid=gone; Path=/; Max-Age=0"}}, url);
  EXPECT_TRUE(storage.cookies().empty());

  HTTPCookie a{"a", "1", "h.example", "/", std::nullopt, false, false};
  // Same name as a but another path: a separate slot, so both setCookie calls succeed.
  HTTPCookie b{"a", "2", "h.example", "/other", std::nullopt, false, false};
  ASSERT_TRUE(storage.setCookie(a));
  ASSERT_TRUE(storage.setCookie(b));
  // A cookie with an empty name is refused and setCookie reports false.
  EXPECT_FALSE(storage.setCookie(HTTPCookie{"", "1", "h.example", "/", {}, false, false}));
  // Deletion matches name, path and a domain compared without case, ignoring value, so it removes
  // a and leaves b on /other.
  storage.deleteCookie(HTTPCookie{"a", "", "H.EXAMPLE", "/", {}, false, false});
  ASSERT_EQ(storage.cookies().size(), 1u);
  EXPECT_EQ(storage.cookies()[0], b);
}

// The names in a Cookie header, in order.
std::vector<std::string> namesIn(const std::string& header) {
  std::vector<std::string> names;
  for (size_t at = 0; at < header.size();) {
    const size_t equals = header.find('=', at);
    names.push_back(header.substr(at, equals - at));
    const size_t next = header.find("; ", equals);
    at = next == std::string::npos ? header.size() : next + 2;
  }
  return names;
}

TEST_F(CookieStorageTest, AFloodOfCookiesLeavesFiftyPerHostAndEightKilobytesPerRequest) {
  const std::string url = "http://127.0.0.1:8080/Login/MobileLogin";
  storage.setCookiesFromResponseHeaders({{"Set-Cookie", "other=1; Path=/"}},
                                        "http://img.example.com/");
  HttpHeaders flood;
  // Two hundred cookies, each with a 1,000-byte value, in one answer.
  for (int i = 0; i < 200; ++i) {
    flood.emplace_back("Set-Cookie",
                       "c" + std::to_string(i) + "=" + std::string(1000, 'v') + "; Path=/");
  }
  storage.setCookiesFromResponseHeaders(flood, url);

  const auto kept = storage.cookies();
  // Fifty are kept for the host, plus other: the answer's first cookies stay and c50 onward are
  // dropped, rather than new ones pushing out old ones.
  ASSERT_EQ(kept.size(), CookieStorage::kMaximumCookiesPerHost + 1);
  EXPECT_EQ(kept[0].name, "other") << "another host keeps its own";
  EXPECT_EQ(kept[1].name, "c0") << "the answer's first cookies stay";
  EXPECT_EQ(kept.back().name, "c49") << "and its later ones were dropped";

  // One request carries the earliest stored that fit.
  const std::string header = storage.cookieHeaderForURL(url);
  EXPECT_LE(header.size(), CookieStorage::kMaximumCookieHeaderBytes);
  // Each entry is about 1,003 bytes, so only seven fit under the byte bound, and the earliest
  // stored, c0 to c6, are sent in order.
  EXPECT_EQ(namesIn(header), (std::vector<std::string>{"c0", "c1", "c2", "c3", "c4", "c5", "c6"}));

  // A session cookie stored now makes room with one no request has carried (c7), and goes
  // with the next request beside the ones carried before, while the rest are skipped.
  storage.setCookiesFromResponseHeaders({{"Set-Cookie", "sid=member; Path=/"}}, url);
  EXPECT_EQ(storage.cookies().size(), CookieStorage::kMaximumCookiesPerHost + 1);
  // Index 0 is other and 1 to 7 were c0 to c6, so c8 at index 8 shows c7 is the one removed.
  EXPECT_EQ(storage.cookies()[1].name, "c0");
  EXPECT_EQ(storage.cookies()[8].name, "c8");
  // sid, on path / like the rest, comes after the seven sent before and fits beside them, making
  // eight.
  const auto names = namesIn(storage.cookieHeaderForURL(url));
  ASSERT_EQ(names.size(), 8u);
  EXPECT_EQ(names.front(), "c0");
  EXPECT_EQ(names.back(), "sid");
}

// The sign-in answer itself sets its session cookie and then more cookies than the host's bound
// leaves room for: the answer's first cookies stay, its later ones go, and the next requests
// carry the session cookie.
TEST_F(CookieStorageTest, ASignInAnswerThatFloodsKeepsItsSessionCookieAndDropsItsLastOnes) {
  struct Flood {
    const char* what;
    int count;
    size_t valueBytes;
    int older;  // cookies the host held before, none sent
  };
  const Flood floods[] = {
      {"sixty small ones", 60, 10, 0},
      {"two hundred of 1,000 bytes", 200, 1000, 0},
      {"sixty small ones, on a host with forty older unsent ones", 60, 10, 40},
      {"fifty small ones, on a host full of older unsent ones", 50, 10, 50},
  };
  const std::string signIn = "http://127.0.0.1:8080/Login/MobileLogin";
  for (const Flood& f : floods) {
    SCOPED_TRACE(f.what);
    CookieStorage fresh;
    for (int i = 0; i < f.older; ++i) {
      // Each older cookie comes in its own answer on path /o, and no request is made, so none has
      // been sent when the flood arrives.
      fresh.setCookiesFromResponseHeaders({{"Set-Cookie", "o" + std::to_string(i) + "=1; Path=/o"}},
                                          signIn);
    }
    HttpHeaders answer{{"Set-Cookie", "MirthlySession=s3cr3t; Path=/; HttpOnly"}};
    for (int i = 0; i < f.count; ++i) {
      answer.emplace_back("Set-Cookie", "f" + std::to_string(i) + "=" +
                                            std::string(f.valueBytes, 'v') + "; Path=/");
    }
    fresh.setCookiesFromResponseHeaders(answer, signIn);

    const auto kept = fresh.cookies();
    // Worked case: forty older plus sixty-one new make a hundred and one for fifty slots. The
    // forty older go first, then the answer keeps the session cookie and f0 to f48, so the last is
    // f followed by the bound minus two.
    ASSERT_EQ(kept.size(), CookieStorage::kMaximumCookiesPerHost);
    EXPECT_EQ(kept.front().name, "MirthlySession") << "the older cookies made room first";
    EXPECT_EQ(kept.back().name, "f" + std::to_string(CookieStorage::kMaximumCookiesPerHost - 2))
        << "the answer's later cookies were dropped";
    // Path / covers both later addresses, and the session cookie, stored first, leads each header.
    for (const char* later : {"http://127.0.0.1:8080/Mine/Index", "http://127.0.0.1:8080/"}) {
      const auto names = namesIn(fresh.cookieHeaderForURL(later));
      ASSERT_FALSE(names.empty()) << later;
      EXPECT_EQ(names.front(), "MirthlySession") << later;
    }
  }
}

// After a sign-in, no answer's cookies, however many or large, take the session cookie out of a
// later request: neither by the bytes of one request nor by the bound of its host.
TEST_F(CookieStorageTest, ACookieFloodAfterSignInKeepsTheSessionCookieOnEveryRequest) {
  struct Flood {
    const char* what;
    int count;
    size_t valueBytes;
    const char* path;
  };
  const Flood floods[] = {
      {"two of 4,000 bytes", 2, 4000, "/"},
      {"sixty small ones", 60, 10, "/"},
      {"two that fill a request, on a longer path", 2, 3990, "/Login"},
      {"two hundred of 1,000 bytes", 200, 1000, "/"},
      {"a hundred of 4,000 bytes on the request's own path", 100, 4000, "/Login/MobileLogin"},
  };
  const std::string signIn = "http://127.0.0.1:8080/Login/MobileLogin";
  const std::string later[] = {"http://127.0.0.1:8080/Login/MobileLogin",
                               "http://127.0.0.1:8080/Mine/Index", "http://127.0.0.1:8080/"};
  for (const Flood& f : floods) {
    SCOPED_TRACE(f.what);
    CookieStorage fresh;
    fresh.setCookiesFromResponseHeaders({{"Set-Cookie", "MirthlySession=s3cr3t; Path=/; HttpOnly"}},
                                        signIn);
    // Before any flood the session cookie is the only one sent.
    ASSERT_EQ(fresh.cookieHeaderForURL(signIn), "MirthlySession=s3cr3t");

    // Two answers flood in turn, each followed by requests that carry some of their cookies.
    for (const char* wave : {"f", "g"}) {
      HttpHeaders answer;
      for (int i = 0; i < f.count; ++i) {
        // The wave letter keeps the second wave's names apart from the first, so it adds cookies
        // rather than replacing them. Paths /Login and /Login/MobileLogin are longer than the
        // session cookie's, so those cookies sort ahead of it on the sign-in address.
        answer.emplace_back("Set-Cookie", wave + std::to_string(i) + "=" +
                                              std::string(f.valueBytes, 'v') + "; Path=" + f.path);
      }
      fresh.setCookiesFromResponseHeaders(answer, signIn);
      for (const std::string& url : later) {
        SCOPED_TRACE(url);
        const std::string header = fresh.cookieHeaderForURL(url);
        // Every later request stays within the byte bound and still names the session cookie,
        // wherever it falls in the order.
        EXPECT_LE(header.size(), CookieStorage::kMaximumCookieHeaderBytes);
        const auto names = namesIn(header);
        EXPECT_NE(std::find(names.begin(), names.end(), "MirthlySession"), names.end()) << header;
      }
    }
    // After both waves the store still holds no more than the host's bound.
    EXPECT_LE(fresh.cookies().size(), CookieStorage::kMaximumCookiesPerHost);
  }
}

// A host whose cookies have all gone with requests: a new cookie still gets in, pushing out
// the least recently sent one rather than itself.
TEST_F(CookieStorageTest, ANewCookieOnAHostOfSentOnesTakesTheLeastRecentlySentOnesPlace) {
  const std::string host = "http://h.example/";
  // Fills the host to its bound, each cookie on its own path and sent once right after it is
  // stored, so s0 is the least recently sent.
  for (size_t i = 0; i < CookieStorage::kMaximumCookiesPerHost; ++i) {
    const std::string path = "/p" + std::to_string(i);
    storage.setCookiesFromResponseHeaders(
        {{"Set-Cookie", "s" + std::to_string(i) + "=1; Path=" + path}}, host);
    EXPECT_EQ(storage.cookieHeaderForURL(host + path.substr(1) + "/x"),
              "s" + std::to_string(i) + "=1");
  }
  // At the bound, late is not refused; it evicts s0.
  storage.setCookiesFromResponseHeaders({{"Set-Cookie", "late=1; Path=/"}}, host);
  EXPECT_EQ(storage.cookieHeaderForURL(host), "late=1");
  EXPECT_EQ(storage.cookieHeaderForURL("http://h.example/p0/x"), "late=1") << "s0 made room";
  // s1 survives and comes before late because its path /p1 is longer.
  EXPECT_EQ(storage.cookieHeaderForURL("http://h.example/p1/x"), "s1=1; late=1");
}

TEST_F(CookieStorageTest, ARecentlySentCookieOutlastsOlderUnusedOnesAndBigOnesAreRefused) {
  const std::string host = "http://h.example/";
  storage.setCookiesFromResponseHeaders({{"Set-Cookie", "first=1; Path=/a"}}, host);
  storage.setCookiesFromResponseHeaders({{"Set-Cookie", "second=2; Path=/b"}}, host);
  // first, second and forty-eight n cookies fill the host's fifty slots.
  for (int i = 0; i < 48; ++i) {
    storage.setCookiesFromResponseHeaders({{"Set-Cookie", "n" + std::to_string(i) + "=1; Path=/n"}},
                                          host);
  }
  // Sending first makes it the most recently sent, while second and the n cookies have never been
  // sent.
  EXPECT_EQ(storage.cookieHeaderForURL("http://h.example/a/page"), "first=1");
  // late evicts second, the earliest stored of the unsent ones, not first.
  storage.setCookiesFromResponseHeaders({{"Set-Cookie", "late=1; Path=/"}}, host);
  EXPECT_EQ(storage.cookieHeaderForURL("http://h.example/a/page"), "first=1; late=1");
  EXPECT_EQ(storage.cookieHeaderForURL("http://h.example/b/page"), "late=1")
      << "the older unused one made room";

  const std::string name = "big";
  // Name and value together are exactly kMaximumCookieBytes long; one byte more is refused.
  HTTPCookie fits{name,          std::string(CookieStorage::kMaximumCookieBytes - name.size(), 'x'),
                  "big.example", "/",
                  std::nullopt,  false,
                  false};
  EXPECT_TRUE(storage.setCookie(fits));
  HTTPCookie tooBig = fits;
  tooBig.value += "x";
  EXPECT_FALSE(storage.setCookie(tooBig));
  // The refused cookie left the stored one untouched, so the header carries the value of fits.
  EXPECT_EQ(storage.cookieHeaderForURL("http://big.example/"), name + "=" + fits.value);
}

TEST_F(CookieStorageTest, ArchiveKeepsEveryAttributeAndRefusesAnythingElse) {
  // Covers no expiry and a fractional one, both flags, a leading-dot domain and a non-ASCII value.
  const std::vector<HTTPCookie> cookies = {
      {"ASP.NET_SessionId", "q1w2e3", "api.example.com", "/", std::nullopt, false, true},
      {"member", "小明%20ok", ".example.com", "/my", kNow + 86400.5, true, false},
  };
  const std::string bytes = CookieStorage::archive(cookies);
  EXPECT_EQ(CookieStorage::unarchive(bytes), cookies);
  // An empty list round trips to an empty list, not to a failure.
  EXPECT_EQ(CookieStorage::unarchive(CookieStorage::archive({})), std::vector<HTTPCookie>{});

  // Each must fail as a whole: empty, not JSON, binary, a bare array, no format or version, a
  // truncated archive, version 2, a cookie missing fields, an entry that is not an object, an
  // empty name, and a string where a boolean belongs.
  const std::string garbage[] = {
      "",
      "garbage",
      std::string("\0\x01\x02", 3),
      "[]",
      "{\"cookies\":[]}",
      bytes.substr(0, bytes.size() / 2),
      "{\"format\":\"kit.cookies\",\"version\":2,\"cookies\":[]}",
      "{\"format\":\"kit.cookies\",\"version\":1,\"cookies\":[{\"name\":\"a\"}]}",
      "{\"format\":\"kit.cookies\",\"version\":1,\"cookies\":[1]}",
      // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one file written on two lines
      "{\"format\":\"kit.cookies\",\"version\":1,\"cookies\":[{\"name\":\"\",\"value\":\"v\","
      "\"domain\":\"h\",\"path\":\"/\",\"secure\":false,\"httpOnly\":false}]}",
      "{\"format\":\"kit.cookies\",\"version\":1,\"cookies\":[{\"name\":\"n\",\"value\":\"v\","
      "\"domain\":\"h\",\"path\":\"/\",\"secure\":\"yes\",\"httpOnly\":false}]}",
  };
  for (const std::string& g : garbage) {
    EXPECT_EQ(CookieStorage::unarchive(g), std::nullopt) << g;
  }
}

}  // namespace
}  // namespace kit
