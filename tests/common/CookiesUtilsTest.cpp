// Cookies kept across launches under "kCookie".

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "common/CookiesUtils.h"
#include "common/MemberSession.h"
#include "common/MirthlyManager.h"
#include "common/MirthlyRequest.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/CookieStorage.h"
#include "kit/testing/TestHome.h"
#include "tests/common/RawHttpPeer.h"

namespace mirthly {
namespace {

// Fetches the standard instance on every call, so after resetStandardForTesting the test reads
// whichever instance is current.
kit::UserDefaults& defaults() { return kit::UserDefaults::standard(); }

class CookiesUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override { kit::CookieStorage::shared().deleteAllCookies(); }
  // The cookie store is shared across tests, so it is emptied on both sides. Setting an empty API
  // host puts the default back after the first test points it at the local peer.
  void TearDown() override {
    kit::CookieStorage::shared().deleteAllCookies();
    MirthlyManager::setApiHost("");
  }
  kit::testing::TestHome home;
};

// Returns only the permission bits of path. A failed stat leaves info zeroed, so a missing file
// reads as 0.
unsigned permissions(const std::filesystem::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

TEST_F(CookiesUtilsTest, SavedCookiesComeBackWholeAfterARestartAndGoWithTheFirstRequest) {
  testing::RawHttpPeer server("{\"Status\":\"y\",\"IsShow\":0}");
  auto& storage = kit::CookieStorage::shared();
  const std::vector<kit::HTTPCookie> session = {
      {"ASP.NET_SessionId", "abc123", "127.0.0.1", "/", std::nullopt, false, true},
      {"member", "m%201", ".share.test", "/my", 4102444800.0, true, false},
  };
  for (const auto& c : session) ASSERT_TRUE(storage.setCookie(c));

  CookiesUtils::sharedCookiesUtils().saveCookies();
  // Written through, owner-only, without a synchronize, apart from the other settings.
  EXPECT_EQ(permissions(std::filesystem::path(defaults().file()) += ".apart"), 0600u);
  EXPECT_EQ(permissions(defaults().file().parent_path()), 0700u);

  // Restart: an empty store and defaults read back from disk.
  storage.deleteAllCookies();
  // Emptying the store and resetting the defaults stand for a relaunch, so setCookies has to read
  // the archive back from disk.
  kit::UserDefaults::resetStandardForTesting();
  CookiesUtils::sharedCookiesUtils().setCookies();
  EXPECT_EQ(storage.cookies(), session);

  MirthlyManager::setApiHost(server.baseAddress());
  bool answered = false;
  auto request = MirthlyRequest("/Info/IsShowInfo").send([&](const ApiReply& reply) {
    answered = reply.isSuccess();
  });
  // The reply arrives on the main run loop, so the loop is spun until the callback sets answered,
  // with 10 as runUntil's limit.
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return answered; }, 10));
  ASSERT_EQ(server.heads().size(), 1u);
  EXPECT_NE(server.heads()[0].find("\r\nCookie: ASP.NET_SessionId=abc123\r\n"), std::string::npos)
      << server.heads()[0];
  // The member cookie's domain is .share.test, so it must not go to 127.0.0.1.
  EXPECT_EQ(server.heads()[0].find("member="), std::string::npos) << "not for this host";
}

TEST_F(CookiesUtilsTest, EmptyOrGarbageArchivesRestoreNothingAndLeaveTheStoreAlone) {
  auto& storage = kit::CookieStorage::shared();
  const kit::HTTPCookie present{"sid", "live", "api.test", "/", std::nullopt, false, false};
  storage.setCookie(present);
  // Same name but another domain: both are archived into good, while the store afterwards holds
  // only present again.
  storage.setCookie({"sid", "archived", "other.test", "/", std::nullopt, false, false});
  CookiesUtils::sharedCookiesUtils().saveCookies();
  const std::string good = defaults().stringForKey(MemberSession::kCookie);
  storage.deleteAllCookies();
  storage.setCookie(present);

  // Broken archives in turn: empty text, a binary-plist header followed by junk, a good archive
  // cut short, JSON of the wrong shape, a number and an empty object. None of them may add or
  // remove a cookie.
  const kit::Json garbage[] = {
      "", "bplist00\x01\x02",  good.substr(0, good.size() - 5), "{\"cookies\":\"all\"}",
      5,  kit::Json::object(),
  };
  for (const kit::Json& value : garbage) {
    defaults().setObject(MemberSession::kCookie, value);
    CookiesUtils::sharedCookiesUtils().setCookies();
    EXPECT_EQ(storage.cookies(), std::vector<kit::HTTPCookie>{present}) << value.dump();
  }
  // A missing key is the last case, and it restores nothing too.
  defaults().removeObjectForKey(MemberSession::kCookie);
  CookiesUtils::sharedCookiesUtils().setCookies();
  EXPECT_EQ(storage.cookies(), std::vector<kit::HTTPCookie>{present});
}

TEST_F(CookiesUtilsTest, RemoveCookiesEmptiesEveryHostAndDropsTheArchive) {
  auto& storage = kit::CookieStorage::shared();
  storage.setCookie({"a", "1", "api.test", "/", std::nullopt, false, false});
  storage.setCookie({"b", "2", ".web.test", "/x", std::nullopt, true, true});
  storage.setCookie({"c", "3", "127.0.0.1", "/", 4102444800.0, false, false});
  CookiesUtils::sharedCookiesUtils().saveCookies();
  ASSERT_TRUE(defaults().objectForKey(MemberSession::kCookie));

  // removeCookies must empty the store for every host and delete kCookie from disk, which the
  // reload then checks. After that, getNowCookies equals the archive of an empty list.
  CookiesUtils::sharedCookiesUtils().removeCookies();
  EXPECT_TRUE(storage.cookies().empty());
  kit::UserDefaults::resetStandardForTesting();
  EXPECT_FALSE(defaults().objectForKey(MemberSession::kCookie));
  EXPECT_EQ(CookiesUtils::sharedCookiesUtils().getNowCookies(), kit::CookieStorage::archive({}));
}

}  // namespace
}  // namespace mirthly
