/*
 * Tests paths: the home folder and its standard subfolders are created with owner-only mode when
 * first asked for. Home is chosen in this order: the override, then the environment variable, then
 * a folder under HOME.
 */
#include "kit/foundation/Paths.h"

#include <sys/stat.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "kit/testing/TestHome.h"

namespace kit {
namespace {

namespace fs = std::filesystem;

unsigned modeOf(const fs::path& path) {
  struct stat info {};
  // The 07777 mask keeps the setuid, setgid and sticky bits as well, so any extra bit would show
  // up; 0 means stat failed.
  return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

TEST(PathsTest, FoldersAreCreatedOwnerOnlyOnDemand) {
  testing::TestHome home;
  EXPECT_EQ(paths::home(), home.path());
  const fs::path folders[] = {paths::documents(), paths::caches(), paths::preferences(),
                              paths::tmp()};
  const fs::path expected[] = {"Documents", "Library/Caches", "Library/Preferences", "tmp"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(folders[i], home.path() / expected[i]);
    EXPECT_EQ(modeOf(folders[i]), 0700u) << folders[i];
  }
  // The intermediate Library folder is also created as owner-only.
  EXPECT_EQ(modeOf(home.path() / "Library"), 0700u);
}

TEST(PathsTest, HomeComesFromTheEnvironmentWithoutAnOverride) {
  testing::TestHome scratch;
  // The override is cleared so that the environment decides.
  paths::setHome({});
  ::setenv("MIRTHLY_HOME", (scratch.path() / "configured").c_str(), 1);
  EXPECT_EQ(paths::home(), scratch.path() / "configured");
  // Asking for documents creates the configured home itself, also with mode 0700.
  EXPECT_EQ(modeOf(paths::documents().parent_path()), 0700u);
  ::unsetenv("MIRTHLY_HOME");
  ::setenv("HOME", scratch.path().c_str(), 1);
  // Without the variable, home falls under HOME in .local/share.
  EXPECT_EQ(paths::home(), scratch.path() / ".local/share/mirthly");
}

}  // namespace
}  // namespace kit
