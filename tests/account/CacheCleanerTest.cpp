// Emptying a folder item by item: the progress texts in order, folders before their contents,
// what counts as left behind, and the sizes measured before and after.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "account/CacheCleaner.h"
#include "kit/foundation/FileManager.h"
#include "kit/testing/TestHome.h"

namespace mirthly {
namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, size_t bytes) {
  ASSERT_TRUE(kit::files::createDirectories(path.parent_path()));
  ASSERT_TRUE(kit::files::writeAtomically(path, std::string(bytes, 'x')));
}

struct CleanCase {
  const char* name;
  std::vector<std::string> files;
  std::vector<std::string> progress;
};

void PrintTo(const CleanCase& c, std::ostream* out) { *out << c.name; }

class CacheCleanerTest : public ::testing::TestWithParam<CleanCase> {
 protected:
  kit::testing::TestHome home;
  fs::path folder = home.path() / "Caches";
};

TEST_P(CacheCleanerTest, ReportsEachItemThenLeavesTheFolderEmpty) {
  const CleanCase& c = GetParam();
  ASSERT_TRUE(kit::files::createDirectories(folder));
  for (const auto& file : c.files) writeFile(folder / file, 10);

  std::vector<std::string> progress;
  const auto result =
      CacheCleaner(folder).deleteCache([&](const std::string& text) { progress.push_back(text); });

  EXPECT_EQ(progress, c.progress);
  EXPECT_EQ(result.failures, 0u);
  EXPECT_EQ(result.megabytesLeft, 0.0);
  EXPECT_TRUE(kit::files::subpaths(folder).empty());
  // The folder itself stays: only what is in it goes.
  EXPECT_TRUE(kit::files::isDirectory(folder));
}

INSTANTIATE_TEST_SUITE_P(
    Items, CacheCleanerTest,
    ::testing::Values(CleanCase{"Empty", {}, {}}, CleanCase{"One", {"a.html"}, {"已清理100％"}},
                      CleanCase{
                          "Three", {"a", "b", "c"}, {"已清理33％", "已清理66％", "已清理100％"}},
                      // "ImageCache", "ImageCache/1", "ImageCache/2", "z": the folder goes at 25,
                      // its files' turns find nothing and still count.
                      CleanCase{"FolderFirst",
                                {"ImageCache/1", "ImageCache/2", "z"},
                                {"已清理25％", "已清理50％", "已清理75％", "已清理100％"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CacheCleanerSizeTest, CountsFilesAtEveryDepthInMegabytes) {
  kit::testing::TestHome home;
  const fs::path folder = home.path() / "Caches";
  EXPECT_EQ(CacheCleaner::folderSizeAtPath(folder), 0.0);  // missing

  writeFile(folder / "a.bin", 1048576);
  writeFile(folder / "deep/er/b.bin", 524288);
  EXPECT_DOUBLE_EQ(CacheCleaner::folderSizeAtPath(folder), 1.5);
  EXPECT_EQ(CacheCleaner::fileSizeAtPath(folder / "deep"), 0u);
  EXPECT_EQ(CacheCleaner::fileSizeAtPath(folder / "gone"), 0u);

  EXPECT_EQ(CacheCleaner::sizeText(1.5), "1.50MB");
  // Under 0.005 MB reads as nothing.
  EXPECT_EQ(CacheCleaner::sizeText(5000 / 1048576.0), "0.00MB");
}

}  // namespace
}  // namespace mirthly
