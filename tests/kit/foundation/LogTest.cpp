/*
 * Tests log: four threads writing at once, plus a final error, all reach one file as whole lines.
 * Messages below the minimum level are dropped, and the file is readable and writable by its owner
 * only. Echoing to stderr is turned off, so the file is the only output.
 */
#include "kit/foundation/Log.h"

#include <sys/stat.h>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kit/foundation/FileManager.h"
#include "kit/foundation/Strings.h"
#include "kit/testing/TestHome.h"

namespace kit {
namespace {

TEST(LogTest, WritesWholeLinesToAnOwnerOnlyFileFromManyThreads) {
  testing::TestHome home;
  log::setEchoToStderr(false);
  log::setMinimumLevel(log::Level::Info);
  log::debug("hidden below the minimum");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 50; ++i) {
        log::info("thread " + std::to_string(t) + " line " + std::to_string(i));
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  log::error("last");

  // The log file sits under the test home's cache folder, so each test home gets its own file.
  const auto file = home.path() / "Library/Caches/Logs/mirthly.log";
  const auto text = files::readBytes(file);
  ASSERT_TRUE(text);
  const auto lines = split(*text, "\n");
  ASSERT_EQ(lines.size(), 4u * 50u + 1u + 1u);  // the last piece after the final line feed is ""
  // Each whole line must contain exactly one of the expected markers; two writes mixed within one
  // line would fail this check.
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_TRUE(lines[i].find(" [INFO] thread ") != std::string::npos ||
                lines[i].find(" [ERROR] last") != std::string::npos)
        << lines[i];
  }
  EXPECT_EQ(text->find("hidden"), std::string::npos);
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace kit
