#pragma once
// Persistent key-value settings. The persistent domain is an XML property list in
// Library/Preferences of the app home, rewritten atomically (temp file + rename) on every change,
// so a killed process loses nothing; the file is 0600 and its folder 0700. Registered defaults
// (registerDefaults) are read after the persistent domain and never written.
//
// As in the original, setting a JSON null removes the key. Nothing is ever read from the
// bundle's Info values. A file that cannot be read or parsed is treated as empty.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "kit/foundation/Values.h"

namespace kit {

class UserDefaults {
 public:
  static UserDefaults& standard();
  // Drops the in-memory state (registration domain included) and re-reads the file of the
  // current app home. Tests call it after switching homes.
  static void resetStandardForTesting();

  explicit UserDefaults(std::filesystem::path file);

  // nullopt when the key is in neither domain.
  std::optional<Json> objectForKey(std::string_view key) const;
  // Text value, numbers described ("%@"); "" when missing or not text/number.
  std::string stringForKey(std::string_view key) const;
  bool boolForKey(std::string_view key) const;
  long long integerForKey(std::string_view key) const;
  double doubleForKey(std::string_view key) const;

  void setObject(std::string_view key, const Json& value);
  void setString(std::string_view key, const std::string& value);
  void setBool(std::string_view key, bool value);
  void setInteger(std::string_view key, long long value);
  void setDouble(std::string_view key, double value);
  void removeObjectForKey(std::string_view key);
  void registerDefaults(const Json& dictionary);
  // Writes the persistent domain now; false when the write failed.
  bool synchronize();

  const std::filesystem::path& file() const { return file_; }

 private:
  bool save();
  std::filesystem::path file_;
  mutable std::mutex mutex_;
  // Held by pointer so that this header needs only the JSON forward declarations.
  Record persistent_;
  Record registered_ = makeRecord();
};

}  // namespace kit
