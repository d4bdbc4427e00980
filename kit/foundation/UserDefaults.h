#pragma once
// Persistent key-value settings. The persistent domain is an XML property list in
// Library/Preferences of the app home, rewritten atomically (temp file + rename) on every change,
// so a killed process loses nothing; the file is 0600 and its folder 0700. Registered defaults
// (registerDefaults) are read after the persistent domain and never written.
//
// Beside the file the settings keep 64 KiB of room (FILE.reserve, made after the first save that
// finds room for it) for the saves that must land on a full disk: see Batch. A launch puts in
// place a save that a kill cut off between its write into that room and its rename.
//
// Keys kept apart (keepApart) are stored in a file of their own, FILE.apart, written before the
// settings file and removed instead of written once none of them is left: a removal needs no
// room on any disk, so a change that removes every key kept apart lands whatever the disk, with
// or without the room kept (a sign-out). A key found in that file stays apart, so that what one
// run kept there is never moved back.
//
// Setting a JSON null removes the key. Nothing is ever read from the bundle's Info values. A file
// that cannot be read or parsed is treated as empty.

#include <filesystem>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "kit/foundation/SpaceReserve.h"
#include "kit/foundation/Values.h"

namespace kit {

class UserDefaults {
 public:
  // The room kept beside the file, in bytes: far more than a settings file without cookies
  // takes (about 1 KB), which is what a sign-out writes.
  static constexpr size_t kReserveBytes = size_t{64} * 1024;

  // Holds back the saves of the changes made while it lives and writes them in one save when it
  // goes, so the next launch reads all of them or none. With EvenOnAFullDisk, a save the disk has
  // no room for goes into the room the settings keep beside their file: for the few changes that
  // must land whatever the disk (a sign-out).
  class Batch {
   public:
    enum Durability { Usual, EvenOnAFullDisk };
    explicit Batch(UserDefaults& defaults, Durability durability = Usual);
    // Ends the batch if end() has not.
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // Ends the batch now: the outermost one saves what changed. False when that save did not
    // reach the disk (the changes stay in memory, and the next save tries them again).
    bool end();

   private:
    UserDefaults& defaults_;
    std::optional<bool> saved_;
  };

  static UserDefaults& standard();
  // Drops the in-memory state (registration domain included) and re-reads the file of the
  // current app home. Tests call it after switching homes.
  static void resetStandardForTesting();

  explicit UserDefaults(std::filesystem::path file);

  // Every key of both domains, the persistent one's values first.
  Json dictionaryRepresentation() const;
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
  // Stores `keys` in the file of the keys kept apart from now on (moved there at the next save).
  void keepApart(std::initializer_list<std::string_view> keys);
  // Writes the persistent domain now; false when the write failed.
  bool synchronize();

  const std::filesystem::path& file() const { return file_; }

 private:
  // The rest called with mutex_ held.
  // Reads both files (and the save a kill cut off) into the persistent domain.
  void read();
  void noteChange(std::string_view key);
  // Writes what changed unless a batch holds saves back.
  bool save();
  // Writes the files whose keys changed: the keys kept apart first, so that a kill between the
  // two never leaves a key in neither.
  bool write(bool evenOnAFullDisk);
  bool writeApart();
  bool writeMain(bool evenOnAFullDisk);
  std::filesystem::path apartFile() const;

  std::filesystem::path file_;
  files::SpaceReserve reserve_;
  mutable std::mutex mutex_;
  // Batches alive, and whether one must land on a full disk.
  int batches_ = 0;
  bool evenOnAFullDisk_ = false;
  std::set<std::string, std::less<>> apart_;
  // The keys the settings file holds on disk, and which file has changes not saved yet.
  std::set<std::string, std::less<>> inMainFile_;
  bool mainChanged_ = false;
  bool apartChanged_ = false;
  // Held by pointer so that this header needs only the JSON forward declarations.
  Record persistent_;
  Record registered_ = makeRecord();
};

}  // namespace kit
