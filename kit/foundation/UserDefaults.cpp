/*
 * Keeps settings as a persistent record and a registration record, reading the settings file plus
 * its ".apart" file at construction and writing them back after each change. Every setter changes
 * persistent_ under mutex_, marks the file the key belongs to through noteChange, and calls
 * save(); save() waits when a Batch is alive, so the outermost batch's end() writes instead.
 * write() writes the apart file before the main file and clears each changed flag only when its
 * write succeeds, so a failed file is tried again at the next save. When the disk is full, a save
 * made with EvenOnAFullDisk can go into the SpaceReserve kept beside the file.
 */
#include "kit/foundation/UserDefaults.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

#include "kit/foundation/Bundle.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/PropertyList.h"
#include "kit/foundation/SharedState.h"
#include "kit/foundation/WriteCheck.h"

namespace kit {

namespace fs = std::filesystem;

namespace {

// Owner read and write only (0600), for the settings file and the apart file.
constexpr fs::perms kFileMode = fs::perms::owner_read | fs::perms::owner_write;

fs::path standardFile() {
  // The identifier becomes a file name inside the preferences folder, so an empty one, one holding
  // '/', "." or ".." is not used, and the bundle's name takes its place.
  std::string identifier = Bundle::main().bundleIdentifier();
  if (identifier.empty() || identifier.find('/') != std::string::npos || identifier == "." ||
      identifier == "..") {
    identifier = Bundle::main().name();  // a bundle without an id still keeps its settings
  }
  return paths::preferences() / (identifier + ".plist");
}

// The persistent domain stored in `file`; empty when the file is missing or unreadable.
Json load(const fs::path& file) {
  // A missing file is the normal first-launch case, so it gives an empty object without a warning;
  // only a file that is present but cannot be parsed as an object is logged.
  if (!files::exists(file)) {
    return Json::object();
  }
  std::optional<Json> stored = plist::readFromFile(file);
  if (!stored || !stored->is_object()) {
    log::warning("User defaults file " + file.string() + " is unreadable; starting empty");
    return Json::object();
  }
  return std::move(*stored);
}

// A value counts as storable exactly when the property-list encoder produces XML for it, the same
// test writeApart and writeMain depend on.
bool isStorable(const Json& value) { return plist::toXml(value).has_value(); }

files::SpaceReserve reserveBeside(const fs::path& file) {
  // += appends text with no separator, e.g. prefs/app.plist → prefs/app.plist.reserve, and the
  // room it keeps is kReserveBytes.
  return files::SpaceReserve(fs::path(file) += ".reserve", UserDefaults::kReserveBytes);
}

}  // namespace

namespace {
// Set by a shared-state reset: the next use re-reads the file of the app home current then (a
// reset may run before the home itself is put back).
std::atomic<bool> standardIsStale{false};
}  // namespace

UserDefaults& UserDefaults::standard() {
  // Never destroyed: other static objects may still read settings while the process exits.
  static UserDefaults* instance = new UserDefaults(standardFile());
  // Runs once, on the first call; the reset callback only raises the flag, and the re-read happens
  // at the next call to standard().
  [[maybe_unused]] static const bool registered =
      SharedState::registerReset("UserDefaults::standard", [] { standardIsStale = true; });
  // exchange clears the flag in the same step, so after one reset only one caller re-reads.
  if (standardIsStale.exchange(false)) resetStandardForTesting();
  return *instance;
}

void UserDefaults::resetStandardForTesting() {
  // Cleared before calling standard() below, so that nested call does not start this reset again.
  standardIsStale = false;
  UserDefaults& defaults = standard();
  const fs::path file = standardFile();
  // read() and the fields below all require mutex_, and a reader on another thread never sees a
  // new file_ paired with an old domain.
  std::lock_guard<std::mutex> lock(defaults.mutex_);
  defaults.file_ = file;
  defaults.reserve_ = reserveBeside(file);
  defaults.read();
  // The registration domain is replaced too, so defaults registered before the reset are gone
  // until registered again.
  defaults.registered_ = makeRecord();
}

// reserve_ is built from file_, not from the moved-from parameter; this depends on file_ being
// declared before reserve_.
UserDefaults::UserDefaults(fs::path file) : file_(std::move(file)), reserve_(reserveBeside(file_)) {
  // read() expects mutex_ to be held.
  std::lock_guard<std::mutex> lock(mutex_);
  read();
}

fs::path UserDefaults::apartFile() const { return fs::path(file_) += ".apart"; }

void UserDefaults::read() {
  // Done before loading, so a full-disk save that a kill cut off is put in place first; bytes
  // count as a settings file only when they parse as a property-list object.
  reserve_.finishInterruptedReplace(file_, [](std::string_view bytes) {
    const std::optional<Json> settings = plist::fromXml(bytes);
    return settings && settings->is_object();
  });
  Json settings = load(file_);
  // inMainFile_ lists the keys of the main file alone, taken before the apart values are laid over
  // them.
  inMainFile_.clear();
  for (const auto& [key, value] : settings.items()) inMainFile_.insert(key);
  Json apart = load(apartFile());
  // For a key found in both files, the apart file's value wins, and every key found there joins
  // apart_.
  for (auto& [key, value] : apart.items()) {
    apart_.insert(key);
    settings[key] = std::move(value);
  }
  persistent_ = makeRecord(std::move(settings));
  // A key kept apart that the settings file still holds moves at the next save.
  mainChanged_ = std::any_of(apart_.begin(), apart_.end(),
                             [this](const std::string& key) { return inMainFile_.count(key) > 0; });
  // Both flags are set because moving a key needs two writes: the apart file with its value and
  // the main file without it. E.g. "token" in both files → the next save rewrites both.
  apartChanged_ = mainChanged_;
}

void UserDefaults::keepApart(std::initializer_list<std::string_view> keys) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const std::string_view key : keys) {
    // emplace fails for a key already apart, so calling this again with the same keys changes
    // nothing.
    if (!apart_.emplace(key).second) continue;
    // Only a newly apart key that the main file still holds needs a move; nothing is saved here,
    // the next save does it.
    if (inMainFile_.count(key) > 0) mainChanged_ = apartChanged_ = true;
  }
}

void UserDefaults::noteChange(std::string_view key) {
  (apart_.count(key) > 0 ? apartChanged_ : mainChanged_) = true;
}

UserDefaults::Batch::Batch(UserDefaults& defaults, Durability durability) : defaults_(defaults) {
  std::lock_guard<std::mutex> lock(defaults_.mutex_);
  // Batches may nest; the count is what save() checks.
  ++defaults_.batches_;
  // Once any batch asks for it, the full-disk fallback stays on until the outermost batch ends.
  if (durability == EvenOnAFullDisk) defaults_.evenOnAFullDisk_ = true;
}

UserDefaults::Batch::~Batch() { end(); }

bool UserDefaults::Batch::end() {
  // end() runs once; the destructor calling it again gets the stored answer.
  if (saved_) return *saved_;
  std::lock_guard<std::mutex> lock(defaults_.mutex_);
  // E.g. an outer and an inner batch: the inner end() only drops the count to 1 and reports true;
  // the outer end() drops it to 0 and writes.
  if (--defaults_.batches_ > 0) {
    saved_ = true;  // the outermost batch saves
    return true;
  }
  const bool evenOnAFullDisk = defaults_.evenOnAFullDisk_;
  // Cleared before the write, so a later batch starts as Usual whatever this write returns.
  defaults_.evenOnAFullDisk_ = false;
  saved_ = defaults_.write(evenOnAFullDisk);
  return *saved_;
}

Json UserDefaults::dictionaryRepresentation() const {
  std::lock_guard<std::mutex> lock(mutex_);
  Json all = *registered_;
  // The registered values are copied first, so for a key in both domains the persistent value
  // overwrites the registered one.
  for (const auto& [key, value] : persistent_->items()) all[key] = value;
  return all;
}

std::optional<Json> UserDefaults::objectForKey(std::string_view key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // The persistent domain is searched first and a copy is returned, so the caller holds nothing
  // that the lock guards.
  if (const Json* value = lookup(persistent_, key)) {
    return *value;
  }
  if (const Json* value = lookup(registered_, key)) {
    return *value;
  }
  return std::nullopt;
}

std::string UserDefaults::stringForKey(std::string_view key) const {
  const std::optional<Json> value = objectForKey(key);
  // Arrays, objects and null give "", as a missing key does; a bool describes as "1" or "0".
  if (!value || !(value->is_string() || value->is_number() || value->is_boolean())) {
    return std::string();
  }
  return describe(*value);
}

bool UserDefaults::boolForKey(std::string_view key) const {
  const std::optional<Json> value = objectForKey(key);
  return value && boolValue(&*value);
}

long long UserDefaults::integerForKey(std::string_view key) const {
  const std::optional<Json> value = objectForKey(key);
  return value ? integerValue(&*value) : 0;
}

double UserDefaults::doubleForKey(std::string_view key) const {
  const std::optional<Json> value = objectForKey(key);
  return value ? doubleValue(&*value) : 0.0;
}

void UserDefaults::setObject(std::string_view key, const Json& value) {
  // A JSON null or a discarded value means removal, not a stored null.
  if (value.is_null() || value.is_discarded()) {
    removeObjectForKey(key);
    return;
  }
  // A null nested inside has no stored form; keeping it would make every later save fail.
  if (!isStorable(value)) {
    log::warning("User defaults refused a value holding null under " + std::string(key));
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  (*persistent_)[std::string(key)] = value;
  noteChange(key);
  // The result is not returned; a failed write leaves its changed flag set, so the next save tries
  // it again.
  save();
}

void UserDefaults::setString(std::string_view key, const std::string& value) {
  setObject(key, Json(value));
}

void UserDefaults::setBool(std::string_view key, bool value) { setObject(key, Json(value)); }

void UserDefaults::setInteger(std::string_view key, long long value) {
  setObject(key, Json(value));
}

void UserDefaults::setDouble(std::string_view key, double value) { setObject(key, Json(value)); }

void UserDefaults::removeObjectForKey(std::string_view key) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = persistent_->find(key);
  // Removing a key the persistent domain lacks writes nothing; a registered default under that key
  // stays visible.
  if (it == persistent_->end()) {
    return;
  }
  persistent_->erase(it);
  noteChange(key);
  save();
}

void UserDefaults::registerDefaults(const Json& dictionary) {
  // A non-object is ignored. Registered values never set a changed flag and are never saved.
  if (!dictionary.is_object()) {
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [key, value] : dictionary.items()) {
    (*registered_)[key] = value;
  }
}

bool UserDefaults::synchronize() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Marks both files changed, so both are rewritten even when nothing changed.
  mainChanged_ = apartChanged_ = true;
  return save();
}

bool UserDefaults::save() {
  // Reports success without writing; Batch::end() makes the real write and returns its result.
  if (batches_ > 0) return true;  // the batch's end saves
  return write(false);
}

bool UserDefaults::write(bool evenOnAFullDisk) {
  const fs::path folder = file_.parent_path();
  // Errors from creating the folder and from chmod are not checked here; a folder still missing
  // makes the writes below fail and return false.
  if (!folder.empty() && !files::isDirectory(folder)) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    ::chmod(folder.c_str(), 0700);
  }
  if (apartChanged_ && writeApart()) apartChanged_ = false;
  if (mainChanged_ && writeMain(evenOnAFullDisk)) mainChanged_ = false;
  // True only when neither file is left with unsaved changes.
  return !apartChanged_ && !mainChanged_;
}

bool UserDefaults::writeApart() {
  Json kept = Json::object();
  for (const std::string& key : apart_) {
    // An apart key missing from the persistent domain is left out, so removing the last apart key
    // empties this object.
    if (const Json* value = lookup(persistent_, key)) kept[key] = *value;
  }
  const fs::path file = apartFile();
  if (kept.empty()) {
    // Removed, not written: this needs no room, whatever the disk.
    if (!files::exists(file) || files::checkedUnlink(file) == 0 || errno == ENOENT) return true;
    log::error("User defaults not saved: cannot remove " + file.string() + ": " +
               std::strerror(errno));
    return false;
  }
  const std::optional<std::string> xml = plist::toXml(kept);
  std::string error;
  // No full-disk fallback for this file: a written apart file that does not fit fails here.
  if (xml && files::writeAtomically(file, *xml, kFileMode, &error)) return true;
  log::error("User defaults not saved: " + (xml ? error : std::string("no property list")));
  return false;
}

bool UserDefaults::writeMain(bool evenOnAFullDisk) {
  Json settings = *persistent_;
  // The apart keys are removed from the copy, so the main file never holds them after this write.
  for (const std::string& key : apart_) settings.erase(key);
  const std::optional<std::string> xml = plist::toXml(settings);
  if (!xml) {
    log::error("User defaults not saved: no property list");
    return false;
  }
  // Refreshes inMainFile_ to the keys just written, which keepApart and read consult to decide
  // whether a key must move.
  const auto saved = [&] {
    inMainFile_.clear();
    for (const auto& [key, value] : settings.items()) inMainFile_.insert(key);
    return true;
  };
  std::string error;
  if (files::writeAtomically(file_, *xml, kFileMode, &error)) {
    // There was room: keep some for a save that must land when there is none.
    reserve_.ensure();
    return saved();
  }
  // Only a save made with EvenOnAFullDisk falls back to the room kept.
  if (!evenOnAFullDisk) {
    log::error("User defaults not saved: " + error);
    return false;
  }
  std::string reserveError;
  if (reserve_.replace(file_, *xml, kFileMode, &reserveError)) {
    log::warning("User defaults saved into the room kept for them (" + error + ")");
    return saved();
  }
  // A disk that copies on write needs new blocks even for the write into the room kept: its
  // space, given back, takes the usual write.
  if (reserve_.giveBack() && files::writeAtomically(file_, *xml, kFileMode, &error)) {
    log::warning("User defaults saved into the space the room kept gave back (" + reserveError +
                 ")");
    return saved();
  }
  // Both errors are logged; mainChanged_ stays set, so the next save tries again.
  log::error("User defaults not saved: " + error + "; " + reserveError);
  return false;
}

}  // namespace kit
