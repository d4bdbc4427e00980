// The member's picture folder at launch, as the sweep of left-over save copies reads it: up to
// eight files or folders of any name, many of them named like the copies a save makes
// (".saving-PID-N", "..saving-PID-N.XXXXXX"). The sweep removes nothing but such copies: every
// other name and every folder stays, and so does the copy of a process that runs (PID 1).

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/FuzzHome.h"
#include "kit/media/PhotoAlbum.h"

namespace {

// A name from fuzz bytes that stays inside the folder, often in the shape of a save's copy.
std::string entryName(FuzzedDataProvider& in) {
  static const char* const kPrefixes[] = {"", ".saving-", "..saving-", ".saving-1-"};
  std::string name =
      kPrefixes[in.ConsumeIntegralInRange<size_t>(0, 3)] + in.ConsumeRandomLengthString(40);
  for (char& c : name) {
    if (c == '/' || c == '\0') c = '_';
  }
  if (name.empty() || name == "." || name == "..") name = "IMG_0001.JPG";
  return name.substr(0, 200);
}

bool isSaveCopyShaped(const std::string& name) {
  return name.starts_with(".saving-") || name.starts_with("..saving-");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path album = fuzzing::memoryFolder("fuzz-leftovers");
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(album, ec)) {
    std::filesystem::remove_all(entry.path(), ec);
  }
  FuzzedDataProvider in(data, size);
  std::vector<std::filesystem::path> kept;
  const int entries = in.ConsumeIntegralInRange(1, 8);
  for (int i = 0; i < entries && in.remaining_bytes() > 0; ++i) {
    const std::filesystem::path path = album / entryName(in);
    if (std::filesystem::exists(path, ec)) continue;
    const bool folder = in.ConsumeIntegralInRange(0, 7) == 0;
    if (folder) {
      std::filesystem::create_directory(path, ec);
    } else {
      std::ofstream(path, std::ios::binary) << "picture";
    }
    const std::string name = path.filename().string();
    const bool running = name.starts_with(".saving-1-") || name.starts_with("..saving-1-");
    if (folder || running || !isSaveCopyShaped(name)) kept.push_back(path);
  }
  kit::PhotoAlbum::shared().removeLeftovers(album);
  for (const std::filesystem::path& path : kept) {
    if (!std::filesystem::exists(path, ec)) std::abort();  // removed what no save made
  }
  return 0;
}
