// The member's state in user defaults: first launch, sign-in, member refresh, sign-out.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/CookiesUtils.h"
#include "common/MemberSession.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/CookieStorage.h"
#include "kit/testing/TestHome.h"

namespace mirthly {
namespace {

// Fetches the standard instance on every call, so after resetStandardForTesting the test reads the
// reloaded one.
kit::UserDefaults& defaults() { return kit::UserDefaults::standard(); }

// What a new process would read from disk.
kit::Json storedOnDisk() { return kit::UserDefaults(defaults().file()).dictionaryRepresentation(); }

class MemberSessionTest : public ::testing::Test {
 protected:
  // The cookie store is shared across tests, so each test leaves it empty.
  void TearDown() override { kit::CookieStorage::shared().deleteAllCookies(); }
  kit::testing::TestHome home;
};

TEST_F(MemberSessionTest, FirstLaunchWritesExactlyTenKeysAndASecondLaunchNothing) {
  // Returns true when it wrote the defaults, and false when they were already present.
  ASSERT_TRUE(MemberSession::writeFirstLaunchDefaultsIfNeeded());
  // Exactly these ten keys and no others: empty text for the member figures, false for the login,
  // guide and IsGet flags, and true for barrage and mark.
  const kit::Json expected = {
      {"ID", ""},       {"Balance", ""},   {"InviteCount", ""},        {"Name", ""},
      {"isInited", ""}, {"login?", false}, {"isShowGuideView", false}, {"barrage", true},
      {"IsGet", false}, {"mark", true},
  };
  EXPECT_EQ(storedOnDisk(), expected);

  // The member signs in; the next launch must not reset anything.
  defaults().setBool("login?", true);
  defaults().setString("ID", "42");
  // Comparing the bytes of both the defaults file and the file beside it shows that a second
  // launch rewrites neither.
  const std::filesystem::path apart = std::filesystem::path(defaults().file()) += ".apart";
  const auto before = kit::files::readBytes(defaults().file());
  const auto apartBefore = kit::files::readBytes(apart);
  // The reset makes the second call read from disk, as a new process would.
  kit::UserDefaults::resetStandardForTesting();
  EXPECT_FALSE(MemberSession::writeFirstLaunchDefaultsIfNeeded());
  EXPECT_EQ(kit::files::readBytes(defaults().file()), before);
  EXPECT_EQ(kit::files::readBytes(apart), apartBefore);
  EXPECT_TRUE(MemberSession::isLoggedIn());
  EXPECT_EQ(MemberSession::memberID(), "42");
}

TEST_F(MemberSessionTest, FiguresAreStoredAsServedAndMissingOrNullOnesAsEmptyText) {
  MemberSession::writeFirstLaunchDefaultsIfNeeded();
  defaults().setString("Name", "old name");
  // With withName false the stored Name is kept. ID keeps its served type, the number 1024, while
  // memberID reads it as text. A null InviteCount is stored as empty text.
  MemberSession::storeMemberFigures(
      kit::Json{{"ID", 1024}, {"Balance", "1.50"}, {"InviteCount", nullptr}, {"Name", "new"}},
      /*withName=*/false);
  EXPECT_EQ(defaults().objectForKey("ID"), kit::Json(1024));
  EXPECT_EQ(MemberSession::memberID(), "1024");
  EXPECT_EQ(defaults().objectForKey("Balance"), kit::Json("1.50"));
  EXPECT_EQ(defaults().objectForKey("InviteCount"), kit::Json(""));
  EXPECT_EQ(MemberSession::name(), "old name") << "not every sign-in stores the name";

  // A refresh takes its figures from the Member object. A Name that is an array becomes empty
  // text, and so does InviteCount, which the reply lacks.
  MemberSession::recordMemberRefresh(ApiReply(kit::makeRecord(
      {{"Status", "y"}, {"Member", {{"ID", "7"}, {"Balance", 2.5}, {"Name", {1, 2}}}}})));
  EXPECT_EQ(storedOnDisk()["ID"], "7");
  EXPECT_EQ(storedOnDisk()["Balance"], 2.5);
  EXPECT_EQ(storedOnDisk()["InviteCount"], "");
  EXPECT_EQ(storedOnDisk()["Name"], "");
  // Every write reaches disk, and the key count stays ten, so no key is dropped or added along the
  // way.
  EXPECT_EQ(storedOnDisk().size(), 10u) << "the defaults file stays writable and complete";
}

TEST_F(MemberSessionTest, SignInSavesTheSessionAndCookiesAndSignOutDropsOnlyTheSession) {
  MemberSession::writeFirstLaunchDefaultsIfNeeded();
  auto& cookies = kit::CookieStorage::shared();
  cookies.setCookie({"sid", "s1", "api.test", "/", std::nullopt, false, true});
  cookies.setCookie({"wx", "w1", ".other.test", "/", std::nullopt, false, false});

  // With withName true the sign-in stores Name as well, sets login? and archives the cookies of
  // both hosts under kCookie.
  MemberSession::recordSignIn(
      ApiReply(kit::makeRecord(
          {{"Status", "y"}, {"ID", 9}, {"Balance", "0.3"}, {"InviteCount", 2}, {"Name", "小明"}})),
      /*withName=*/true);
  kit::Json disk = storedOnDisk();
  EXPECT_EQ(disk["login?"], true);
  EXPECT_EQ(disk["ID"], 9);
  EXPECT_EQ(disk["Name"], "小明");
  ASSERT_TRUE(disk["kCookie"].is_string());
  EXPECT_EQ(kit::CookieStorage::unarchive(disk["kCookie"].get<std::string>())->size(), 2u);

  int refreshes = 0;
  // The token keeps the observer registered for the rest of the test, so the count sees every
  // refresh signOut posts.
  auto token = kit::NotificationCenter::defaultCenter().addObserver(
      MemberSession::kRefreshNotification, [&](const kit::Notification&) { ++refreshes; });
  // Sign-out posts exactly one refresh, clears the cookies of every host and removes login? and
  // kCookie. The member figures and IsGet stay as they were.
  EXPECT_TRUE(MemberSession::signOut());
  EXPECT_EQ(refreshes, 1);
  EXPECT_TRUE(cookies.cookies().empty()) << "cookies of every host are gone";
  disk = storedOnDisk();
  EXPECT_FALSE(disk.contains("login?")) << "removed: it reads as NO";
  EXPECT_FALSE(MemberSession::isLoggedIn());
  EXPECT_FALSE(disk.contains("kCookie"));
  EXPECT_EQ(disk["ID"], 9);
  EXPECT_EQ(disk["Name"], "小明");
  EXPECT_EQ(disk["IsGet"], false);
}

}  // namespace
}  // namespace mirthly
