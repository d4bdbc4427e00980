/*
 * Tests the files helpers: atomic whole-file writes with a chosen mode, listing and removal, line
 * appends that drop a cut last line and take back short writes, and the sweep of temporary files
 * left behind by killed writes. Each test works in its own TestHome folder. The sweep test
 * installs a write-check hook and has to clear it afterwards, or it would run during later writes.
 */
#include "kit/foundation/FileManager.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <optional>

#include <gtest/gtest.h>

#include "kit/foundation/WriteCheck.h"
#include "kit/testing/TestHome.h"

namespace kit {
namespace {

namespace fs = std::filesystem;

TEST(FileManagerTest, AtomicWriteReplacesWholeFilesWithTheGivenMode) {
  testing::TestHome home;
  const fs::path file = home.path() / "cache.txt";
  ASSERT_TRUE(files::writeAtomically(file, "first"));
  // The content has an embedded NUL, so its length is given explicitly; the checks below show that
  // nothing is cut at the NUL.
  ASSERT_TRUE(files::writeAtomically(file, std::string("se\0cond", 7),
                                     fs::perms::owner_read | fs::perms::owner_write));
  EXPECT_EQ(files::readBytes(file), std::string("se\0cond", 7));
  EXPECT_EQ(files::size(file), 7u);
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // The 0777 mask keeps only the permission bits, which must match the owner-only mode passed
  // above.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  std::string error;
  EXPECT_FALSE(
      files::writeAtomically(home.path() / "no/such/folder/x", "x", fs::perms::owner_read, &error));
  EXPECT_FALSE(error.empty());
  // Writing over a folder fails and leaves the folder where it is.
  EXPECT_FALSE(files::writeAtomically(home.path(), "x"));  // a folder is no file
  EXPECT_TRUE(files::isDirectory(home.path()));
}

TEST(FileManagerTest, SubpathsListFoldersAndFilesAndRemoveReportsFailure) {
  testing::TestHome home;
  const fs::path root = home.path() / "tree";
  ASSERT_TRUE(files::createDirectories(root / "a" / "b"));
  ASSERT_TRUE(files::writeAtomically(root / "a" / "b" / "c.txt", "c"));
  ASSERT_TRUE(files::writeAtomically(root / "top.txt", "t"));
  // Paths come back relative to the root, with folders listed as well as files, in exactly this
  // order.
  EXPECT_EQ(files::subpaths(root), (std::vector<fs::path>{"a", "a/b", "a/b/c.txt", "top.txt"}));
  // A missing folder lists as empty rather than as an error.
  EXPECT_TRUE(files::subpaths(home.path() / "missing").empty());

  // Removing a folder removes its contents too.
  EXPECT_TRUE(files::remove(root / "a"));
  EXPECT_FALSE(files::exists(root / "a"));
  std::string error;
  // A second removal fails because the folder is already gone, and it reports why.
  EXPECT_FALSE(files::remove(root / "a", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(files::size(root / "a"), std::nullopt);
  EXPECT_EQ(files::readBytes(root / "a"), std::nullopt);
  // readBytes refuses a folder.
  EXPECT_EQ(files::readBytes(root), std::nullopt);
}

TEST(FileManagerTest, AppendedLinesStartOnALineOfTheirOwnAfterACutLine) {
  testing::TestHome home;
  const fs::path file = home.path() / "log.jsonl";
  struct Case {
    const char* name;
    std::optional<std::string> before;
    std::string after;
  };
  // Before appending, the file is cut back to just after its last line feed, so a partial last
  // line is dropped. The last case makes the backward search for that line feed span more than one
  // buffer.
  const Case cases[] = {
      {"no file yet", std::nullopt, "{\"n\":9}\n"},
      {"an empty file", "", "{\"n\":9}\n"},
      {"whole lines", "{\"n\":1}\n{\"n\":2}\n", "{\"n\":1}\n{\"n\":2}\n{\"n\":9}\n"},
      {"a line cut after whole ones", "{\"n\":1}\n{\"n\":2}\n{\"te",
       "{\"n\":1}\n{\"n\":2}\n{\"n\":9}\n"},
      {"only a cut line", "{\"text\":\"abc", "{\"n\":9}\n"},
      {"a cut line longer than one read", "{\"n\":1}\n" + std::string(10000, 'x'),
       "{\"n\":1}\n{\"n\":9}\n"},
  };
  for (const Case& c : cases) {
    // The result is ignored because in some rounds there is no file to remove.
    files::remove(file);
    if (c.before) {
      ASSERT_TRUE(files::writeAtomically(file, *c.before));
    }
    ASSERT_TRUE(files::appendLine(file, R"({"n":9})")) << c.name;
    EXPECT_EQ(files::readBytes(file), c.after) << c.name;
  }

  std::string error;
  // Text containing a line feed is refused, because it would become two lines.
  EXPECT_FALSE(files::appendLine(file, "two\nlines", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(files::appendLine(home.path(), "a folder is no file"));
  // The refused appends left the file from the last case unchanged.
  EXPECT_EQ(files::readBytes(file), "{\"n\":1}\n{\"n\":9}\n");
}

TEST(FileManagerTest, AnAppendThatCannotWriteTheWholeLineLeavesTheFileAsItWas) {
  testing::TestHome home;
  const fs::path file = home.path() / "log.jsonl";
  ASSERT_TRUE(files::appendLine(file, "first"));
  // A file size limit 10 bytes past the end stands for a disk that fills up in the middle of the
  // write: the kernel writes what fits and reports a short write. Set in a child process, so the
  // limit binds nothing else.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // With SIGXFSZ ignored, going past the limit gives a short or failed write instead of killing
    // the child.
    std::signal(SIGXFSZ, SIG_IGN);
    // "first\n" takes 6 of the 16 allowed bytes, so only 10 of the 101 bytes to be appended can
    // fit.
    const rlimit limit{16, 16};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const bool appended = files::appendLine(file, std::string(100, 'y'));
    ::_exit(appended ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a short write must be reported as a failure";
  // The 10 bytes that did get written were truncated away again.
  EXPECT_EQ(files::readBytes(file), "first\n") << "the part that was written is taken back";
  ASSERT_TRUE(files::appendLine(file, "second"));
  EXPECT_EQ(files::readBytes(file), "first\nsecond\n");
}

TEST(FileManagerTest, TheSweepOfLeftoversLeavesTheWritesUnderWayAlone) {
  testing::TestHome home;
  const fs::path folder = home.path() / "lists";
  ASSERT_TRUE(files::createDirectories(folder));
  // A temporary name as a killed write leaves it: a dot, the target's name, a dot and a suffix.
  ASSERT_TRUE(files::writeAtomically(folder / ".recommend.txt.AbC123", "left by a killed run"));
  // The sweep runs while the write has its temporary copy open, as a sweep on another thread
  // may.
  size_t removedMeanwhile = 0;
  // The hook is called during the write, so this sweep runs while the write's own temporary copy
  // exists.
  files::setWriteCheckForTesting([&](int, off_t, size_t) {
    removedMeanwhile += files::removeLeftoverTemporaryFiles(folder);
    return 0;
  });
  const bool written = files::writeAtomically(folder / "recommend.txt", "whole");
  // The hook is cleared at once, so it cannot run during any later write.
  files::setWriteCheckForTesting({});
  EXPECT_TRUE(written);
  // The count is summed over every call of the hook; a total of 1 means only the old leftover was
  // removed.
  EXPECT_EQ(removedMeanwhile, 1u) << "the left-over, not the copy being written";
  EXPECT_EQ(files::readBytes(folder / "recommend.txt"), "whole");
  EXPECT_EQ(files::subpaths(folder), std::vector<fs::path>{"recommend.txt"});
}

}  // namespace
}  // namespace kit
