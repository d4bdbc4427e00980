// The settings file as the app meets it at launch: any bytes (XML, binary or broken property
// lists) in the defaults file. Whatever is there, the defaults read as a dictionary, answer every
// typed getter, and take a change that writes a file the next launch reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz/FuzzHome.h"
#include "kit/foundation/UserDefaults.h"

namespace {

// In a memory folder: the defaults flush the file on every change, which on a disk made each
// run wait for the disk.
const std::filesystem::path& scratchFile() {
  static const std::filesystem::path file =
      fuzzing::memoryFolder("defaults-fuzz") / "com.mirthly.client.plist";
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path& file = scratchFile();
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  {
    kit::UserDefaults defaults(file);
    for (const char* key : {"login?", "ID", "Balance", "Name", "kCookie", "showTips", ""}) {
      (void)defaults.objectForKey(key);
      (void)defaults.stringForKey(key);
      (void)defaults.boolForKey(key);
      (void)defaults.integerForKey(key);
      (void)defaults.doubleForKey(key);
    }
    defaults.setString("Name", "fuzz");
    if (!defaults.synchronize()) std::abort();  // a change must always reach the file
  }
  kit::UserDefaults reread(file);
  if (reread.stringForKey("Name") != "fuzz") std::abort();  // and read back at the next launch
  return 0;
}
