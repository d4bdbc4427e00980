#include "kit/foundation/UserDefaults.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>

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
  using Kind = testing::FullDisk::Kind;
  for (const Kind kind : {Kind::WritesInPlace, Kind::CopiesOnWrite}) {
    const bool copiesOnWrite = kind == Kind::CopiesOnWrite;
    SCOPED_TRACE(copiesOnWrite ? "copies on write" : "writes in place");
    testing::TestHome home;
    const fs::path file = home.path() / "prefs" / "settings.plist";
    const fs::path reserve = fs::path(file) += ".reserve";
    UserDefaults defaults(file);
    signedIn(defaults);
    ASSERT_EQ(files::size(reserve), UserDefaults::kReserveBytes) << "made at the first save";
    {
      testing::FullDisk full(kind);
      // An everyday change finds no room: the file stays as it was.
      defaults.setString("Name", "小明");
      EXPECT_EQ(UserDefaults(file).objectForKey("Name"), std::nullopt);
      EXPECT_EQ(full.refused(), 1);

      signOut(defaults);
      // Where overwrites need new blocks, the write into the room kept is refused as well, and
      // the room is given back for the usual write.
      EXPECT_EQ(full.refused(), copiesOnWrite ? 3 : 2);
      const UserDefaults reread(file);
      EXPECT_FALSE(reread.boolForKey("login?"));
      EXPECT_EQ(reread.objectForKey("kCookie"), std::nullopt);
      EXPECT_EQ(reread.stringForKey("ID"), "42");
      EXPECT_EQ(reread.stringForKey("Name"), "小明");
      EXPECT_TRUE(reread.boolForKey("IsGet"));
      EXPECT_EQ(modeOf(file), 0600u);
      EXPECT_FALSE(files::exists(reserve)) << "used up";

      // The room is spent while the disk stays full: the next such save fails, and the file keeps
      // the last one whole. Given back, what the save left of it takes one more.
      defaults.setBool("login?", true);
      signOut(defaults);
      EXPECT_EQ(UserDefaults(file).boolForKey("login?"), false);
      defaults.setBool("login?", true);
      EXPECT_EQ(UserDefaults(file).boolForKey("login?"), copiesOnWrite);
    }
    // Room again: the next save keeps it once more.
    defaults.setString("Name", "小红");
    EXPECT_EQ(files::size(reserve), UserDefaults::kReserveBytes);
    EXPECT_EQ(UserDefaults(file).stringForKey("Name"), "小红");
    EXPECT_EQ(files::subpaths(file.parent_path()),
              (std::vector<fs::path>{"settings.plist", "settings.plist.reserve"}));
  }
}

TEST(UserDefaultsTest, AKillDuringASaveOnAFullDiskLeavesTheOldFileOrTheNewOneWhole) {
  testing::TestHome home;
  const fs::path file = home.path() / "prefs" / "settings.plist";
  const fs::path reserve = fs::path(file) += ".reserve";
  enum Kill { AtTheUsualWrite, AtTheWriteIntoTheRoom, BeforeTheRename, Never };
  for (const Kill kill : {AtTheUsualWrite, AtTheWriteIntoTheRoom, BeforeTheRename, Never}) {
    SCOPED_TRACE(kill);
    {
      UserDefaults defaults(file);
      signedIn(defaults);
      ASSERT_TRUE(files::exists(reserve));
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int writes = 0;
      files::setWriteCheckForTesting([&writes, kill](int fd, off_t offset, size_t size) {
        ++writes;
        if ((kill == AtTheUsualWrite && writes == 1) ||
            (kill == AtTheWriteIntoTheRoom && writes == 2)) {
          ::raise(SIGKILL);
        }
        struct stat status {};
        ::fstat(fd, &status);
        const bool needsSpace =
            static_cast<size_t>(offset) + size > static_cast<size_t>(status.st_blocks) * 512;
        return needsSpace ? ENOSPC : 0;
      });
      files::setNameCheckForTesting([kill](const fs::path&, files::NameChange change) {
        if (kill == BeforeTheRename && change == files::NameChange::Replace) ::raise(SIGKILL);
        return 0;
      });
      UserDefaults defaults(file);
      signOut(defaults);
      ::_exit(UserDefaults(file).boolForKey("login?") ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    EXPECT_EQ(killed, kill != Never);
    if (!killed) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    const std::optional<Json> stored = plist::readFromFile(file);
    ASSERT_TRUE(stored && stored->is_object()) << "never half a file";
    EXPECT_EQ(stored->value("login?", true), killed);
    EXPECT_EQ(stored->contains("kCookie"), killed);
    EXPECT_EQ(stored->value("ID", ""), "42");
    EXPECT_EQ(stored->value("IsGet", false), true);

    // The next launch: a save the kill cut off before its rename is put in place, the copy the
    // kill left is swept, and the next save keeps the room whole.
    files::removeLeftoverTemporaryFiles(home.path());
    UserDefaults next(file);
    const bool signedOut = kill == BeforeTheRename || kill == Never;
    EXPECT_EQ(next.boolForKey("login?"), !signedOut);
    EXPECT_EQ(next.objectForKey("kCookie").has_value(), !signedOut);
    EXPECT_EQ(next.stringForKey("ID"), "42");
    EXPECT_EQ(modeOf(file), 0600u);
    next.setString("Name", "x");
    EXPECT_EQ(files::size(reserve), UserDefaults::kReserveBytes);
    EXPECT_EQ(files::subpaths(file.parent_path()),
              (std::vector<fs::path>{"settings.plist", "settings.plist.reserve"}));
  }
}

// What a sign-out clears, kept apart: its removal lands on any disk, with or without the room.
TEST(UserDefaultsTest, KeysKeptApartGoWithARemovalThatNeedsNoRoom) {
  using Kind = testing::FullDisk::Kind;
  for (const Kind kind : {Kind::WritesInPlace, Kind::CopiesOnWrite, Kind::ReadOnly}) {
    for (const bool roomKept : {true, false}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(kind)) + (roomKept ? "" : " no room"));
      testing::TestHome home;
      const fs::path file = home.path() / "prefs" / "settings.plist";
      const fs::path apart = fs::path(file) += ".apart";
      // An earlier version's file: the session among the other settings, moved apart at the
      // next save.
      ASSERT_TRUE(files::createDirectories(file.parent_path()));
      writeText(file, *plist::toXml(Json{{"login?", true}, {"kCookie", "sid=secret"}}));
      UserDefaults defaults(file);
      defaults.keepApart({"login?", "kCookie"});
      defaults.setString("ID", "42");
      EXPECT_EQ(plist::readFromFile(file), (Json{{"ID", "42"}}));
      EXPECT_EQ(plist::readFromFile(apart), (Json{{"login?", true}, {"kCookie", "sid=secret"}}));
      // A run that does not name the keys it keeps apart still keeps there what it finds there.
      EXPECT_TRUE(UserDefaults(file).synchronize());
      EXPECT_EQ(plist::readFromFile(file), (Json{{"ID", "42"}}));
      EXPECT_EQ(plist::readFromFile(apart), (Json{{"login?", true}, {"kCookie", "sid=secret"}}));
      if (!roomKept) {
        ASSERT_TRUE(files::remove(fs::path(file) += ".reserve"));
      }

      bool saved = false;
      {
        const testing::FullDisk full(kind);
        UserDefaults::Batch oneSave(defaults, UserDefaults::Batch::EvenOnAFullDisk);
        defaults.removeObjectForKey("kCookie");
        defaults.removeObjectForKey("login?");
        saved = oneSave.end();
        EXPECT_EQ(full.refused() > 0, kind == Kind::ReadOnly);
      }
      EXPECT_EQ(saved, kind != Kind::ReadOnly);
      EXPECT_FALSE(defaults.boolForKey("login?")) << "in memory in any case";
      const UserDefaults next(file);
      EXPECT_EQ(next.boolForKey("login?"), !saved);
      EXPECT_EQ(next.objectForKey("kCookie").has_value(), !saved);
      EXPECT_EQ(next.stringForKey("ID"), "42");
      // A change not saved is saved with the next save that finds the disk writable.
      defaults.setString("Name", "x");
      EXPECT_FALSE(UserDefaults(file).boolForKey("login?"));
      EXPECT_FALSE(files::exists(apart));
    }
  }
}

// What a launch finds where the room is kept, other than the room itself.
TEST(UserDefaultsTest, AnUnfinishedWriteInTheRoomKeptIsPutInPlaceOnlyWhenWhole) {
  testing::TestHome home;
  const fs::path file = home.path() / "prefs" / "settings.plist";
  const fs::path reserve = fs::path(file) += ".reserve";
  const std::string signedOutSettings =
      *plist::toXml(Json{{"login?", false}, {"ID", "42"}, {"IsGet", true}});
  struct Case {
    const char* name;
    std::string inTheRoom;
    bool putInPlace;
  };
  const Case cases[] = {
      {"whole settings", signedOutSettings, true},
      {"cut off", signedOutSettings.substr(0, signedOutSettings.size() / 2), false},
      {"cut off, zeros after", signedOutSettings.substr(0, 40) + std::string(200, '\0'), false},
      {"not settings", *plist::toXml(Json::array({1, 2})), false},
      {"zeros: the room itself", std::string(UserDefaults::kReserveBytes, '\0'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      UserDefaults defaults(file);
      signedIn(defaults);
    }
    writeText(reserve, c.inTheRoom);
    const UserDefaults next(file);
    EXPECT_EQ(next.boolForKey("login?"), !c.putInPlace);
    EXPECT_EQ(next.stringForKey("ID"), "42");
    EXPECT_EQ(files::exists(reserve), c.inTheRoom.find_first_not_of('\0') == std::string::npos)
        << "put in place or made anew";
  }
}

// Something else in the room's place: a save on a full disk and the launch go on without
// blocking, set it aside, and keep the room anew once there is room.
TEST(UserDefaultsTest, NothingButAFileIsTakenForTheRoomKept) {
  const std::string kinds[] = {"fifo", "directory", "link"};
  for (const std::string& kind : kinds) {
    for (const bool atLaunch : {false, true}) {
      SCOPED_TRACE(kind + (atLaunch ? " at launch" : " at a save on a full disk"));
      testing::TestHome home;
      const fs::path file = home.path() / "prefs" / "settings.plist";
      const fs::path reserve = fs::path(file) += ".reserve";
      const fs::path elsewhere = home.path() / "elsewhere";
      auto defaults = std::make_unique<UserDefaults>(file);
      signedIn(*defaults);
      ASSERT_TRUE(files::remove(reserve));
      if (kind == "fifo") {
        ASSERT_EQ(::mkfifo(reserve.c_str(), 0600), 0);
      } else if (kind == "directory") {
        ASSERT_TRUE(files::createDirectories(reserve / "kept"));
      } else {
        writeText(elsewhere, "not to be written");
        fs::create_symlink(elsewhere, reserve);
      }
      if (atLaunch) {
        defaults = std::make_unique<UserDefaults>(file);
      } else {
        const testing::FullDisk full;
        signOut(*defaults);  // no room kept: it cannot land, but it returns
        EXPECT_TRUE(UserDefaults(file).boolForKey("login?"));
      }
      const fs::path aside = fs::path(reserve) += ".aside1";
      EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(aside)));
      EXPECT_TRUE(fs::exists(fs::symlink_status(aside))) << "set aside, not lost";
      if (kind == "link") {
        EXPECT_EQ(files::readBytes(elsewhere), "not to be written");
      }
      defaults->setString("Name", "x");
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(reserve)));
      EXPECT_EQ(files::size(reserve), UserDefaults::kReserveBytes);
    }
  }
}

}  // namespace
}  // namespace kit
