// The rows' fuzz target over its seed corpus and a few hand-made damaged records, so the
// reader it guards runs in every test pass, not only under the fuzzer.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "kit/foundation/FileManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int run(const std::string& input) {
  return LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

TEST(ContentCellFuzzCorpusTest, EverySeedAndDamagedRecordFillsEveryRow) {
  const std::filesystem::path corpus =
      std::filesystem::path(MIRTHLY_SOURCE_DIR) / "fuzz" / "corpus" / "ContentCellFuzz";
  size_t seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_EQ(run(*kit::files::readBytes(entry.path())), 0);
    ++seeds;
  }
  EXPECT_GE(seeds, 5u);
  for (const char* input :
       {"", "{", "null", "{}", "{\"width\":-1,\"height\":-1,\"propType\":\"图片\"}",
        "{\"Img_Width\":1e-320,\"Img_Height\":1e300}"}) {
    EXPECT_EQ(run(input), 0) << input;
  }
}

}  // namespace
