#include "kit/foundation/Bundle.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kit/foundation/FileManager.h"
#include "kit/foundation/PropertyList.h"
#include "kit/testing/TestHome.h"

namespace kit {
namespace {

namespace fs = std::filesystem;

class BundleTest : public ::testing::Test {
 protected:
  void TearDown() override { Bundle::main().setRoot({}); }
};

TEST_F(BundleTest, ShippedBundleHasInfoValuesAndTheSpreadId) {
  ::setenv("MIRTHLY_BUNDLE", MIRTHLY_SOURCE_DIR "/assets", 1);
  Bundle& bundle = Bundle::main();
  bundle.setRoot({});  // back to the default root, which the variable names
  EXPECT_EQ(bundle.root(), fs::path(MIRTHLY_SOURCE_DIR "/assets"));
  EXPECT_EQ(bundle.bundleIdentifier(), "com.mirthly.client");
  EXPECT_FALSE(bundle.infoValue("CFBundleShortVersionString").empty());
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
  ASSERT_TRUE(files::writeAtomically(root / "pages" / "error_network..html", "<p>离线</p>"));
  ASSERT_TRUE(files::writeAtomically(root / "broken.txt", "\xff\xfe"));
  ASSERT_TRUE(plist::writeToFile({{"CFBundleShortVersionString", "2.1"}}, root / "Info.plist"));
  Bundle::main().setRoot(root);

  EXPECT_EQ(Bundle::main().pathForResource("error_network.", "html"),
            root / "pages" / "error_network..html");
  EXPECT_EQ(Bundle::main().textResource("error_network.", "html"), "<p>离线</p>");
  EXPECT_EQ(Bundle::main().textResource("broken", "txt"), std::nullopt);
  EXPECT_EQ(Bundle::main().textResource("sourceid", "dat"), std::nullopt);
  EXPECT_EQ(Bundle::main().pathForResource("../assets/broken", "txt"), std::nullopt);
  // Without Info.json the Info values come from Info.plist.
  EXPECT_EQ(Bundle::main().infoValue("CFBundleShortVersionString"), "2.1");
  EXPECT_EQ(Bundle::main().bundleIdentifier(), "");
}

}  // namespace
}  // namespace kit
