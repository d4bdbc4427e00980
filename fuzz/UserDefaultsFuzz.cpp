// The settings as the app meets them at launch: any bytes (XML, binary or broken property lists)
// in the defaults file, in the file of the keys kept apart, or in the room kept beside them, where
// a kill may have left a save before its rename. Whatever is there, the defaults read as a
// dictionary, answer every typed getter, take a change and a sign-out that write files the next
// launch reads back.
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
  const std::filesystem::path places[] = {file, std::filesystem::path(file) += ".apart",
                                          std::filesystem::path(file) += ".reserve"};
  for (const std::filesystem::path& place : places) {
    for (const std::filesystem::path& other : places) {
      std::error_code ignored;
      std::filesystem::remove(other, ignored);
    }
    {
      std::ofstream out(place, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    {
      kit::UserDefaults defaults(file);
      defaults.keepApart({"login?", "kCookie"});
      for (const char* key : {"login?", "ID", "Balance", "Name", "kCookie", "showTips", ""}) {
        (void)defaults.objectForKey(key);
        (void)defaults.stringForKey(key);
        (void)defaults.boolForKey(key);
        (void)defaults.integerForKey(key);
        (void)defaults.doubleForKey(key);
      }
      defaults.setString("Name", "fuzz");
      defaults.setBool("login?", true);
      if (!defaults.synchronize()) std::abort();  // a change must always reach the file
      kit::UserDefaults::Batch signOut(defaults, kit::UserDefaults::Batch::EvenOnAFullDisk);
      defaults.removeObjectForKey("kCookie");
      defaults.removeObjectForKey("login?");
      if (!signOut.end()) std::abort();
    }
    // And both read back at the next launch.
    kit::UserDefaults reread(file);
    if (reread.stringForKey("Name") != "fuzz" || reread.objectForKey("login?")) std::abort();
  }
  return 0;
}
