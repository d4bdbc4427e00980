#include "kit/foundation/UserDefaults.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kit/foundation/FileManager.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/PropertyList.h"
#include "kit/foundation/WriteCheck.h"
#include "kit/testing/FullDisk.h"
#include "kit/testing/TestHome.h"

namespace kit {
namespace {

namespace fs = std::filesystem;

unsigned modeOf(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

void writeText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Runs the probe binary with MIRTHLY_HOME set to `home`; returns its exit code and output.
std::pair<int, std::string> runProbe(const fs::path& home, const std::string& arguments) {
  const std::string command =
      "MIRTHLY_HOME='" + home.string() + "' '" MIRTHLY_DEFAULTS_PROBE "' " + arguments;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return {-1, ""};
  }
  std::string output;
  char buffer[256];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
    output.append(buffer, n);
  }
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(UserDefaultsTest, ValuesSurviveASecondProcessInAnOwnerOnlyFile) {
  testing::TestHome home;
  ASSERT_EQ(runProbe(home.path(), "set greeting 'hello world'").first, 0);
  EXPECT_EQ(runProbe(home.path(), "get greeting"), (std::pair<int, std::string>{0, "hello world"}));
  EXPECT_EQ(runProbe(home.path(), "get absent").first, 3);

  const fs::path file = home.path() / "Library/Preferences/com.mirthly.client.plist";
  ASSERT_TRUE(files::exists(file));
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_EQ(modeOf(file.parent_path()), 0700u);
  // This process reads what the other wrote.
  UserDefaults::resetStandardForTesting();
  EXPECT_EQ(UserDefaults::standard().file(), file);
  EXPECT_EQ(UserDefaults::standard().stringForKey("greeting"), "hello world");
}

TEST(UserDefaultsTest, TypedValuesPersistWithTheirTypes) {
  testing::TestHome home;
  UserDefaults& defaults = UserDefaults::standard();
  defaults.setBool("login?", true);
  defaults.setInteger("count", -5);
  defaults.setDouble("ratio", 0.5);
  defaults.setString("ID", "");
  defaults.setObject("Balance", Json(12));
  defaults.setObject("list", Json::array({1, "a", Json::object({{"k", true}})}));
  defaults.setObject("kCookie", Json::binary({0, 1, 255}));

  const UserDefaults reread(defaults.file());
  EXPECT_EQ(reread.objectForKey("login?"), Json(true));
  EXPECT_TRUE(reread.objectForKey("login?")->is_boolean());
  EXPECT_EQ(reread.objectForKey("count"), Json(-5));
  EXPECT_TRUE(reread.objectForKey("count")->is_number_integer());
  EXPECT_EQ(reread.objectForKey("ratio"), Json(0.5));
  EXPECT_TRUE(reread.objectForKey("ratio")->is_number_float());
  EXPECT_EQ(reread.objectForKey("ID"), Json(""));
  EXPECT_EQ(reread.objectForKey("list"), Json::array({1, "a", Json::object({{"k", true}})}));
  EXPECT_EQ(reread.objectForKey("kCookie"), Json::binary({0, 1, 255}));

  // The typed getters convert as the value readers do.
  EXPECT_TRUE(reread.boolForKey("login?"));
  EXPECT_EQ(reread.stringForKey("Balance"), "12");
  EXPECT_EQ(reread.stringForKey("login?"), "1");
  EXPECT_EQ(reread.stringForKey("list"), "");
  EXPECT_EQ(reread.integerForKey("ratio"), 0);
  EXPECT_DOUBLE_EQ(reread.doubleForKey("ratio"), 0.5);
  EXPECT_FALSE(reread.boolForKey("absent"));
  EXPECT_EQ(reread.stringForKey("absent"), "");
  EXPECT_EQ(reread.objectForKey("absent"), std::nullopt);
}

TEST(UserDefaultsTest, NullRemovesAndNestedNullIsRefused) {
  testing::TestHome home;
  UserDefaults& defaults = UserDefaults::standard();
  defaults.setString("shareDomain", "share.example");
  defaults.setObject("shareDomain", Json());
  EXPECT_EQ(defaults.objectForKey("shareDomain"), std::nullopt);
  EXPECT_EQ(UserDefaults(defaults.file()).objectForKey("shareDomain"), std::nullopt);

  defaults.setObject("list", Json::array({1}));
  defaults.setObject("list", Json::array({1, nullptr}));  // no stored form: keeps the old value
  EXPECT_EQ(defaults.objectForKey("list"), Json::array({1}));
  defaults.setInteger("after", 2);  // and later changes still save
  const UserDefaults reread(defaults.file());
  EXPECT_EQ(reread.objectForKey("list"), Json::array({1}));
  EXPECT_EQ(reread.integerForKey("after"), 2);

  defaults.removeObjectForKey("after");
  EXPECT_EQ(UserDefaults(defaults.file()).objectForKey("after"), std::nullopt);
  // Every write replaced the file whole: no temporary files are left beside it, only the room
  // kept for saves on a full disk.
  const fs::path name = defaults.file().filename();
  EXPECT_EQ(files::subpaths(defaults.file().parent_path()),
            (std::vector<fs::path>{name, fs::path(name) += ".reserve"}));
}

TEST(UserDefaultsTest, RegisteredDefaultsComeSecondAndAreNeverWritten) {
  testing::TestHome home;
  UserDefaults& defaults = UserDefaults::standard();
  defaults.registerDefaults({{"barrage", true}, {"mark", true}});
  defaults.setBool("mark", false);
  EXPECT_TRUE(defaults.boolForKey("barrage"));
  EXPECT_FALSE(defaults.boolForKey("mark"));
  defaults.removeObjectForKey("mark");
  EXPECT_TRUE(defaults.boolForKey("mark"));

  ASSERT_TRUE(defaults.synchronize());
  const UserDefaults reread(defaults.file());
  EXPECT_EQ(reread.objectForKey("barrage"), std::nullopt);
  // Switching homes drops the registration domain.
  UserDefaults::resetStandardForTesting();
  EXPECT_EQ(UserDefaults::standard().objectForKey("barrage"), std::nullopt);
}

TEST(UserDefaultsTest, UnreadableFileReadsAsEmptyAndIsReplacedOnTheNextChange) {
  testing::TestHome home;
  const fs::path file = UserDefaults::standard().file();
  const std::string contents[] = {
      "",
      "garbage",
      std::string("\0\xff\xfe bytes", 9),
      "bplist00\x01\x02\x03",
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>",
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>a</string></array></plist>",
      // A NUL inside a text: the property-list library would abort on it.
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><string>x" +
          std::string(1, '\0') + "y</string></dict></plist>",
  };
  for (const std::string& content : contents) {
    writeText(file, content);
    UserDefaults::resetStandardForTesting();
    UserDefaults& defaults = UserDefaults::standard();
    EXPECT_EQ(defaults.objectForKey("a"), std::nullopt) << content;
    defaults.setString("a", "b");
    EXPECT_EQ(UserDefaults(file).stringForKey("a"), "b") << content;
  }
}

// A member signed in, as the settings hold it once there was room to save.
void signedIn(UserDefaults& defaults) {
  defaults.setBool("login?", true);
  defaults.setString("ID", "42");
  defaults.setString("kCookie", "sid=secret");
  defaults.setBool("IsGet", true);
}

// What a sign-out changes, in one save that must land.
void signOut(UserDefaults& defaults) {
  const UserDefaults::Batch oneSave(defaults, UserDefaults::Batch::EvenOnAFullDisk);
  defaults.removeObjectForKey("kCookie");
  defaults.setBool("login?", false);
}

TEST(UserDefaultsTest, ASaveThatMustLandGoesIntoTheRoomKeptForItOnAFullDisk) {
  testing::TestHome home;
  const fs::path file = home.path() / "prefs" / "settings.plist";
  const fs::path reserve = fs::path(file) += ".reserve";
  UserDefaults defaults(file);
  signedIn(defaults);
  ASSERT_EQ(files::size(reserve), UserDefaults::kReserveBytes) << "made at the first save";
  {
    testing::FullDisk full;
    // An everyday change finds no room: the file stays as it was.
    defaults.setString("Name", "小明");
    EXPECT_EQ(UserDefaults(file).objectForKey("Name"), std::nullopt);
    EXPECT_EQ(full.refused(), 1);

    signOut(defaults);
    const UserDefaults reread(file);
    EXPECT_FALSE(reread.boolForKey("login?"));
    EXPECT_EQ(reread.objectForKey("kCookie"), std::nullopt);
    EXPECT_EQ(reread.stringForKey("ID"), "42");
    EXPECT_EQ(reread.stringForKey("Name"), "小明");
    EXPECT_TRUE(reread.boolForKey("IsGet"));
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_FALSE(files::exists(reserve)) << "used up";

    // The room is spent while the disk stays full: the next such save fails, and the file keeps
    // the last one whole.
    defaults.setBool("login?", true);
    signOut(defaults);
    EXPECT_FALSE(UserDefaults(file).boolForKey("login?"));
  }
  // Room again: the next save keeps it once more.
  defaults.setString("Name", "小红");
  EXPECT_EQ(files::size(reserve), UserDefaults::kReserveBytes);
  EXPECT_EQ(UserDefaults(file).stringForKey("Name"), "小红");
  EXPECT_EQ(files::subpaths(file.parent_path()),
            (std::vector<fs::path>{"settings.plist", "settings.plist.reserve"}));
}

TEST(UserDefaultsTest, AKillDuringASaveOnAFullDiskLeavesTheOldFileOrTheNewOneWhole) {
  testing::TestHome home;
  const fs::path file = home.path() / "prefs" / "settings.plist";
  const fs::path reserve = fs::path(file) += ".reserve";
  // Killed at the first write (the usual copy), the second (into the room kept), or not at all.
  for (int killedAt = 1; killedAt <= 3; ++killedAt) {
    {
      UserDefaults defaults(file);
      signedIn(defaults);
      ASSERT_TRUE(files::exists(reserve));
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int writes = 0;
      files::setWriteCheckForTesting([&writes, killedAt](int fd, off_t offset, size_t size) {
        if (++writes == killedAt) ::raise(SIGKILL);
        struct stat status {};
        ::fstat(fd, &status);
        const bool needsSpace =
            static_cast<size_t>(offset) + size > static_cast<size_t>(status.st_blocks) * 512;
        return needsSpace ? ENOSPC : 0;
      });
      UserDefaults defaults(file);
      signOut(defaults);
      ::_exit(UserDefaults(file).boolForKey("login?") ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    EXPECT_EQ(killed, killedAt < 3) << killedAt;
    if (!killed) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << killedAt;
    }

    const std::optional<Json> stored = plist::readFromFile(file);
    ASSERT_TRUE(stored && stored->is_object()) << "never half a file, killed at " << killedAt;
    EXPECT_EQ(stored->value("login?", true), killed) << killedAt;
    EXPECT_EQ(stored->contains("kCookie"), killed) << killedAt;
    EXPECT_EQ(stored->value("ID", ""), "42") << killedAt;
    EXPECT_EQ(stored->value("IsGet", false), true) << killedAt;

    // The next launch: the copy the kill left is swept, and the next save keeps the room whole.
    files::removeLeftoverTemporaryFiles(home.path());
    UserDefaults next(file);
    next.setString("Name", "x");
    EXPECT_EQ(files::size(reserve), UserDefaults::kReserveBytes) << killedAt;
    EXPECT_EQ(files::subpaths(file.parent_path()),
              (std::vector<fs::path>{"settings.plist", "settings.plist.reserve"}))
        << killedAt;
  }
}

}  // namespace
}  // namespace kit
