#include "kit/foundation/FileManager.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "kit/testing/TestHome.h"

namespace kit {
namespace {

namespace fs = std::filesystem;

TEST(FileManagerTest, AtomicWriteReplacesWholeFilesWithTheGivenMode) {
  testing::TestHome home;
  const fs::path file = home.path() / "cache.txt";
  ASSERT_TRUE(files::writeAtomically(file, "first"));
  ASSERT_TRUE(files::writeAtomically(file, std::string("se\0cond", 7),
                                     fs::perms::owner_read | fs::perms::owner_write));
  EXPECT_EQ(files::readBytes(file), std::string("se\0cond", 7));
  EXPECT_EQ(files::size(file), 7u);
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  std::string error;
  EXPECT_FALSE(
      files::writeAtomically(home.path() / "no/such/folder/x", "x", fs::perms::owner_read, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(files::writeAtomically(home.path(), "x"));  // a folder is no file
  EXPECT_TRUE(files::isDirectory(home.path()));
}

TEST(FileManagerTest, SubpathsListFoldersAndFilesAndRemoveReportsFailure) {
  testing::TestHome home;
  const fs::path root = home.path() / "tree";
  ASSERT_TRUE(files::createDirectories(root / "a" / "b"));
  ASSERT_TRUE(files::writeAtomically(root / "a" / "b" / "c.txt", "c"));
  ASSERT_TRUE(files::writeAtomically(root / "top.txt", "t"));
  EXPECT_EQ(files::subpaths(root), (std::vector<fs::path>{"a", "a/b", "a/b/c.txt", "top.txt"}));
  EXPECT_TRUE(files::subpaths(home.path() / "missing").empty());

  EXPECT_TRUE(files::remove(root / "a"));
  EXPECT_FALSE(files::exists(root / "a"));
  std::string error;
  EXPECT_FALSE(files::remove(root / "a", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(files::size(root / "a"), std::nullopt);
  EXPECT_EQ(files::readBytes(root / "a"), std::nullopt);
  EXPECT_EQ(files::readBytes(root), std::nullopt);
}

}  // namespace
}  // namespace kit
