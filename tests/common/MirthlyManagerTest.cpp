// The values every request carries: user agent, request key, model, terminal id, spread id.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "common/MirthlyManager.h"
#include "kit/foundation/Bundle.h"
#include "kit/foundation/Dates.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/Paths.h"
#include "kit/testing/TestHome.h"

namespace mirthly {
namespace {

namespace fs = std::filesystem;

// Each case gets a private bundle directory under the test home, holding an Info.json whose short
// version is "1.2", and the main bundle is pointed at it. TearDown puts back the bundle root,
// machine name, clock and time zone, so no override reaches the next case.
class MirthlyManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bundle_ = home.path() / "bundle";
    fs::create_directories(bundle_);
    write("Info.json", "{\"CFBundleShortVersionString\": \"1.2\"}");
    kit::Bundle::main().setRoot(bundle_);
  }
  void TearDown() override {
    kit::Bundle::main().setRoot({});
    MirthlyManager::setMachineNameForTesting(std::nullopt);
    kit::setCurrentTimeSourceForTesting({});
    kit::setTimeZoneForTesting("");
  }
  // Writes a resource into the bundle in binary mode, so bytes such as "\xff\xfe" or "\n" land
  // unchanged, then points the main bundle at the directory again.
  void write(const std::string& name, const std::string& content) {
    // The temporary stream is flushed and closed at the end of this statement, before setRoot
    // runs.
    std::ofstream(bundle_ / name, std::ios::binary) << content;
    kit::Bundle::main().setRoot(bundle_);
  }
  // Fixes both the zone (UTC+08:00) and the clock. The lambda returns the same instant on every
  // read, so time does not move until the next call.
  void setLocalTime(double secondsSince1970) {
    kit::setTimeZoneForTesting("Asia/Shanghai");
    kit::setCurrentTimeSourceForTesting([secondsSince1970] { return secondsSince1970; });
  }

  kit::testing::TestHome home;
  fs::path bundle_;
};

// Accepts only the 36-character 8-4-4-4-12 form, with dashes at indexes 8, 13, 18 and 23 and
// upper-case hex elsewhere. A lower-case "a" anywhere makes it false.
bool isUpperUuid(const std::string& text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    const char c = text[i];
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

TEST_F(MirthlyManagerTest, UserAgentOfAnIPhone6WithoutSpreadIdResourceAtVersion12) {
  MirthlyManager::setMachineNameForTesting("iPhone7,2");
  // Read before the agent is built so the expected string can embed the same id. The bundle has no
  // sourceid.dat, so SpreadID falls back to 225.
  const std::string terminalId = MirthlyManager::getUUID();
  ASSERT_TRUE(isUpperUuid(terminalId)) << terminalId;
  // Note the two spaces before the client tag. TerminalType comes from the model table and Version
  // from the Info.json written in SetUp.
  EXPECT_EQ(MirthlyManager::setUserAgent(),
            "Mozilla/5.0 (iPhone; CPU iPhone OS 8_3 like Mac OS X) AppleWebKit/600.1.4 (KHTML, "
            "like Gecko) Mobile/12F69  client-mtly-ios;{TerminalType:iPhone 6};{TerminalID:" +
                terminalId + "};{SpreadID:225};{Version:1.2};{weixin:0};");
}

// The first call creates and stores an id. Later calls read it back until the stored text stops
// being a valid upper-case id.
TEST_F(MirthlyManagerTest, TerminalIdIsMadeOncePerInstallAndKeptInTheHome) {
  const std::string first = MirthlyManager::getUUID();
  EXPECT_EQ(MirthlyManager::getUUID(), first);

  // An unreadable stored id is replaced by a new one, which is then kept.
  const fs::path stored = kit::paths::preferences() / "advertising-identifier";
  ASSERT_TRUE(fs::exists(stored));
  // Overwrites the stored file with text that fails isUpperUuid, so the next call must make and
  // store a new id.
  std::ofstream(stored) << "not-a-uuid";
  const std::string replaced = MirthlyManager::getUUID();
  EXPECT_TRUE(isUpperUuid(replaced));
  EXPECT_NE(replaced, first);
  EXPECT_EQ(MirthlyManager::getUUID(), replaced);
}

// Known machine names map to model names, and several names can share one model. Anything else,
// the empty string included, passes through unchanged.
TEST_F(MirthlyManagerTest, MachineNamesMapThroughTheModelTableOrPassThrough) {
  const std::pair<const char*, const char*> rows[] = {
      {"iPhone3,1", "iPhone 4"},
      {"iPhone3,2", "Verizon iPhone 4"},
      {"iPhone4,1", "iPhone 4S"},
      {"iPhone5,2", "iPhone 5"},
      {"iPhone5,3", "iPhone 5C"},
      {"iPhone5,4", "iPhone 5C"},
      {"iPhone6,2", "iPhone 5S"},
      {"iPhone7,2", "iPhone 6"},
      {"iPhone7,1", "iPhone 6Plus"},
      {"iPhone8,1", "iPhone 6S"},
      {"iPhone8,2", "iPhone 6SPlus"},
      {"i386", "Simulator"},
      {"x86_64", "Simulator"},
      {"iPhone5,1", "iPhone5,1"},
      {"iPhone6,1", "iPhone6,1"},
      {"iPad4,1", "iPad4,1"},
      {"", ""},
  };
  for (const auto& [machine, model] : rows) {
    EXPECT_EQ(MirthlyManager::deviceModelName(machine), model) << machine;
  }
  // deviceString gives the raw machine name, not the model from the table.
  MirthlyManager::setMachineNameForTesting("iPhone5,1");
  EXPECT_EQ(MirthlyManager::deviceString(), "iPhone5,1");
}

// A missing resource gives "225". Line feeds are dropped wherever they are, so "10\n24\n" reads as
// 1024. Bytes that are not UTF-8 also give "225".
TEST_F(MirthlyManagerTest, SpreadIdIsTheResourceWithoutLineFeedsOr225) {
  EXPECT_EQ(MirthlyManager::GetSpreadID(), "225");
  write("sourceid.dat", "1024\n");
  EXPECT_EQ(MirthlyManager::GetSpreadID(), "1024");
  write("sourceid.dat", "10\n24\n");
  EXPECT_EQ(MirthlyManager::GetSpreadID(), "1024");
  write("sourceid.dat", "\xff\xfe");  // not UTF-8: unreadable
  EXPECT_EQ(MirthlyManager::GetSpreadID(), "225");
  EXPECT_EQ(MirthlyManager::getVersion(), "1.2");
  EXPECT_EQ(MirthlyManager::checkStart(), "0");
}

// Sets a file's modification time `hours` back, as for a file written long before it is read
// (files written in the last moments are always read again).
void age(const fs::path& path, int hours) {
  fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(hours));
}

// The value of `{field:...}` in the user agent.
std::string agentField(const std::string& field) {
  // Builds the whole agent on each call and returns the text between "{field:" and the next "}",
  // or "(none)" if the field is absent.
  const std::string agent = MirthlyManager::setUserAgent();
  const size_t start = agent.find("{" + field + ":");
  if (start == std::string::npos) return "(none)";
  // Skips the brace and the colon: for "SpreadID" (8 characters) the value starts 10 characters
  // after the match.
  const size_t from = start + field.size() + 2;
  return agent.substr(from, agent.find('}', from) - from);
}

// Files are aged after writing, so a fresh read can't be explained by recency alone. The agent
// must still notice a same-size rewrite, an atomic replacement, a removal, a copy deeper in the
// bundle and a change of bundle root.
TEST_F(MirthlyManagerTest, UserAgentFollowsItsFilesWhenRewrittenReplacedOrRemoved) {
  const fs::path top = bundle_ / "sourceid.dat";
  write("sourceid.dat", "1024\n");
  age(top, 1);
  EXPECT_EQ(agentField("SpreadID"), "1024");
  EXPECT_EQ(agentField("SpreadID"), "1024");
  // "2048" has the size of "1024", so the change can't be found by size alone.
  std::ofstream(top) << "2048\n";  // the same file, the same size
  EXPECT_EQ(agentField("SpreadID"), "2048");
  age(top, 2);
  EXPECT_EQ(agentField("SpreadID"), "2048");
  ASSERT_TRUE(kit::files::writeAtomically(top, "3072\n"));  // another file under the name
  age(top, 3);
  EXPECT_EQ(agentField("SpreadID"), "3072");
  // With no file anywhere in the bundle, the default 225 returns.
  fs::remove(top);
  EXPECT_EQ(agentField("SpreadID"), "225");
  // A copy deeper in the bundle counts while the top has none, and the top's wins again.
  fs::create_directories(bundle_ / "res");
  std::ofstream(bundle_ / "res" / "sourceid.dat") << "55";
  EXPECT_EQ(agentField("SpreadID"), "55");
  std::ofstream(top) << "66";
  age(top, 4);
  EXPECT_EQ(agentField("SpreadID"), "66");
  // Another bundle, another file.
  const fs::path other = home.path() / "other-bundle";
  fs::create_directories(other);
  std::ofstream(other / "sourceid.dat") << "77";
  age(other / "sourceid.dat", 4);
  kit::Bundle::main().setRoot(other);
  EXPECT_EQ(agentField("SpreadID"), "77");
  // A root that doesn't exist behaves like a bundle without the file.
  kit::Bundle::main().setRoot(home.path() / "no-bundle");
  EXPECT_EQ(agentField("SpreadID"), "225");
  // Back on the first bundle, whose top file still holds 66.
  kit::Bundle::main().setRoot(bundle_);
  EXPECT_EQ(agentField("SpreadID"), "66");

  // The terminal id file rewritten with another id; the machine name.
  const fs::path stored = kit::paths::preferences() / "advertising-identifier";
  // This call creates the stored id file so that it can be aged.
  const std::string first = MirthlyManager::getUUID();
  age(stored, 1);
  EXPECT_EQ(agentField("TerminalID"), first);
  // A valid upper-case id written by hand is taken as the terminal id.
  std::ofstream(stored) << "0A1B2C3D-0000-4000-8000-00000000000F";
  age(stored, 2);
  EXPECT_EQ(agentField("TerminalID"), "0A1B2C3D-0000-4000-8000-00000000000F");
  // The new home has no stored id, so a fresh one is made there. Going back to the first home
  // finds the hand-written id again.
  kit::paths::setHome(home.path() / "another-home");  // another install
  const std::string another = MirthlyManager::getUUID();
  EXPECT_NE(another, "0A1B2C3D-0000-4000-8000-00000000000F");
  EXPECT_EQ(agentField("TerminalID"), another);
  kit::paths::setHome(home.path());
  EXPECT_EQ(agentField("TerminalID"), "0A1B2C3D-0000-4000-8000-00000000000F");
  // The model is looked up anew on each agent build, so changing the machine name changes
  // TerminalType at once.
  MirthlyManager::setMachineNameForTesting("iPhone7,2");
  EXPECT_EQ(agentField("TerminalType"), "iPhone 6");
  MirthlyManager::setMachineNameForTesting("iPhone8,1");
  EXPECT_EQ(agentField("TerminalType"), "iPhone 6S");
  EXPECT_EQ(agentField("Version"), "1.2");
}

// The key is year × month × day of the local date, as decimal text, so it depends only on the day:
// 2024 × 3 × 15 = 91080 and 2024 × 3 × 16 = 97152.
TEST_F(MirthlyManagerTest, RequestKeyStaysThroughTheLocalDayAndChangesAtLocalMidnight) {
  constexpr double kMarch15Start = 1710432000;       // 2024-03-15 00:00:00 +08:00
  constexpr double kMarch15LastSecond = 1710518399;  // 23:59:59
  setLocalTime(kMarch15Start);
  EXPECT_EQ(MirthlyManager::dateString(), "91080");  // 2024 × 3 × 15
  setLocalTime(kMarch15Start + 13 * 3600 + 5);       // 13:00:05, "hh" reads 01
  EXPECT_EQ(MirthlyManager::dateString(), "91080");
  setLocalTime(kMarch15LastSecond);
  EXPECT_EQ(MirthlyManager::dateString(), "91080");
  // One second after 23:59:59 local time (16:00 UTC), the local day and so the key change.
  setLocalTime(kMarch15LastSecond + 1);
  EXPECT_EQ(MirthlyManager::dateString(), "97152");  // 2024 × 3 × 16
}

// The name is year, month, day, 12-hour hour, minutes and seconds. The two instants are 43200
// seconds (12 hours) apart and give the same "20240315010509".
TEST_F(MirthlyManagerTest, PictureNamesUseTheTwelveHourClockSoMorningAndAfternoonCollide) {
  setLocalTime(1710435909);  // 2024-03-15 01:05:09 +08:00
  const std::string morning = MirthlyManager::imageName();
  setLocalTime(1710479109);  // 13:05:09
  EXPECT_EQ(MirthlyManager::imageName(), morning);
  EXPECT_EQ(morning, "20240315010509");
}

}  // namespace
}  // namespace mirthly
