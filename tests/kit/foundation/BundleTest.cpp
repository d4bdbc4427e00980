/*
 * Tests the process-wide main Bundle: where its default root comes from, how resources are found
 * by name and type (subfolders included) and read only when they are valid UTF-8, where Info
 * values are read from, and how the name, display name, settings file and default home folder
 * follow those values. Each test points the shared bundle at a root it names or builds. The
 * fixture's TearDown sets the root back to the default, so later tests never see a root from a
 * folder that has already been removed.
 */
#include "kit/foundation/Bundle.h"

#include <cctype>
#include <cstdlib>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kit/foundation/FileManager.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/PropertyList.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/testing/TestHome.h"

namespace kit {
namespace {

namespace fs = std::filesystem;

class BundleTest : public ::testing::Test {
 protected:
  // An empty path restores the default root, which the first test shows is taken from the
  // environment variable.
  void TearDown() override { Bundle::main().setRoot({}); }
};

TEST_F(BundleTest, ShippedBundleHasInfoValuesAndTheSpreadId) {
  ::setenv("MIRTHLY_BUNDLE", MIRTHLY_SOURCE_DIR "/assets", 1);
  Bundle& bundle = Bundle::main();
  bundle.setRoot({});  // back to the default root, which the variable names
  EXPECT_EQ(bundle.root(), fs::path(MIRTHLY_SOURCE_DIR "/assets"));
  EXPECT_EQ(bundle.bundleIdentifier(), "com.mirthly.client");
  EXPECT_FALSE(bundle.infoValue("CFBundleShortVersionString").empty());
  // A missing key reads as an empty string, not as a failure.
  EXPECT_EQ(bundle.infoValue("NoSuchKey"), "");
  const auto path = bundle.pathForResource("sourceid", "dat");
  ASSERT_TRUE(path);
  EXPECT_EQ(path->filename(), "sourceid.dat");
  EXPECT_TRUE(bundle.textResource("sourceid", "dat"));
}

TEST_F(BundleTest, ResourcesAreFoundInSubfoldersAndReadOnlyAsUtf8) {
  testing::TestHome home;
  const fs::path root = home.path() / "assets";
  ASSERT_TRUE(files::createDirectories(root / "pages"));
  // The name ends in a dot, and the file sits in a subfolder that the lookup has to search; the
  // name and the type are joined with one more dot.
  ASSERT_TRUE(files::writeAtomically(root / "pages" / "error_network..html", "<p>离线</p>"));
  // These bytes are not valid UTF-8, so textResource has to refuse them.
  ASSERT_TRUE(files::writeAtomically(root / "broken.txt", "\xff\xfe"));
  ASSERT_TRUE(plist::writeToFile({{"CFBundleShortVersionString", "2.1"}}, root / "Info.plist"));
  Bundle::main().setRoot(root);

  EXPECT_EQ(Bundle::main().pathForResource("error_network.", "html"),
            root / "pages" / "error_network..html");
  EXPECT_EQ(Bundle::main().textResource("error_network.", "html"), "<p>离线</p>");
  // Invalid UTF-8 gives nullopt rather than mangled text.
  EXPECT_EQ(Bundle::main().textResource("broken", "txt"), std::nullopt);
  // That file exists only in the shipped assets, so it cannot be found under this root.
  EXPECT_EQ(Bundle::main().textResource("sourceid", "dat"), std::nullopt);
  // A name that climbs out through ".." is not resolved, even though a file exists at the place it
  // points to.
  EXPECT_EQ(Bundle::main().pathForResource("../assets/broken", "txt"), std::nullopt);
  // Without Info.json the Info values come from Info.plist.
  EXPECT_EQ(Bundle::main().infoValue("CFBundleShortVersionString"), "2.1");
  // The plist written here has no identifier key.
  EXPECT_EQ(Bundle::main().bundleIdentifier(), "");
}

TEST_F(BundleTest, TheAppsFoldersTakeTheirNamesFromTheInfoValues) {
  testing::TestHome home;
  // The running program's file name, read from the Linux /proc link; the bundle falls back to it
  // when no usable name is given.
  const std::string program = fs::read_symlink("/proc/self/exe").filename().string();
  struct Case {
    Json info;
    const char* name;  // nullptr: the program's own name
    const char* displayName;
    const char* defaultsFile;
  };
  // In the second case the display name falls back to CFBundleName, and with no identifier the
  // settings file is named after the name.
  const Case cases[] = {
      {{{"CFBundleIdentifier", "org.example.sample"},
        {"CFBundleName", "Sample"},
        {"CFBundleDisplayName", "Sample Show"}},
       "Sample",
       "Sample Show",
       "org.example.sample.plist"},
      {{{"CFBundleName", "Sample"}}, "Sample", "Sample", "Sample.plist"},
      // Names that would leave the folder they are put in, or hide, are not taken.
      {{{"CFBundleIdentifier", "../up"}, {"CFBundleName", "a/b"}, {"CFBundleDisplayName", ".."}},
       nullptr,
       nullptr,
       nullptr},
      {{{"CFBundleName", ".hidden"}}, nullptr, nullptr, nullptr},
      {Json::object(), nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const fs::path root = home.path() / "bundle";
    ASSERT_TRUE(files::createDirectories(root));
    // Info.json is rewritten each round, and the setRoot call after it makes the bundle read it
    // again.
    ASSERT_TRUE(files::writeAtomically(root / "Info.json", c.info.dump()));
    Bundle::main().setRoot(root);
    const std::string name = c.name ? c.name : program;
    EXPECT_EQ(Bundle::main().name(), name) << c.info.dump();
    EXPECT_EQ(Bundle::main().displayName(), c.displayName ? c.displayName : program);

    // The settings file and the default home follow.
    UserDefaults::resetStandardForTesting();
    // The standard defaults were just reset, so they rebuild their file name from the new Info
    // values.
    EXPECT_EQ(
        UserDefaults::standard().file(),
        paths::preferences() / (c.defaultsFile ? std::string(c.defaultsFile) : program + ".plist"));
    // The TestHome override is saved and then cleared along with the variable, so home() falls
    // back to a folder named after the lowercased bundle name; both are restored at the end of
    // each round.
    const auto override = paths::home();
    paths::setHome({});
    const char* configured = std::getenv("MIRTHLY_HOME");
    // The value is copied before unsetenv, since the pointer from getenv need not stay valid
    // afterwards.
    const std::string saved = configured ? configured : "";
    ::unsetenv("MIRTHLY_HOME");
    std::string lower = name;
    // Each char goes through unsigned char because tolower is undefined for negative values other
    // than EOF.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(paths::home().filename(), lower);
    if (configured) ::setenv("MIRTHLY_HOME", saved.c_str(), 1);
    paths::setHome(override);
  }
}

}  // namespace
}  // namespace kit
