/*
 * Locates the app's resource folder and reads its Info values. The root comes from an environment
 * variable, else an assets folder beside the executable, else one beside the executable's parent
 * folder. setRoot and the registered reset both reload Info from the new root. A resource lookup
 * tries a direct file under the root first, then searches sub-folders, and the app names fall back
 * from the Info values to the executable's file name.
 */
#include "kit/foundation/Bundle.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "kit/foundation/FileManager.h"
#include "kit/foundation/PropertyList.h"
#include "kit/foundation/SharedState.h"
#include "kit/foundation/Strings.h"

namespace kit {

namespace fs = std::filesystem;

namespace {

fs::path executableFolder() {
  std::error_code ec;
  // On Linux this link names the running binary; when it cannot be read, the working directory is
  // used instead.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path(ec) : exe.parent_path();
}

fs::path defaultRoot() {
  if (const char* configured = std::getenv("MIRTHLY_BUNDLE");
      configured != nullptr && *configured != '\0') {
    return configured;
  }
  const fs::path folder = executableFolder();
  // An assets folder beside the binary wins. Otherwise the one beside its parent folder is
  // returned without checking that it exists.
  if (files::isDirectory(folder / "assets")) {
    return folder / "assets";
  }
  return (folder.parent_path() / "assets").lexically_normal();
}

// Whether `text` can name a folder of its own: one path component, nothing hidden.
bool isFolderName(std::string_view text) {
  return !text.empty() && text.find('/') == std::string_view::npos &&
         text.find('\0') == std::string_view::npos && text.front() != '.';
}

std::string executableName() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  const std::string name = ec ? std::string() : exe.filename().string();
  // A binary name that cannot serve as one folder name, or no name at all, becomes "app".
  return isFolderName(name) ? name : "app";
}

}  // namespace

Bundle& Bundle::main() {
  static Bundle bundle;
  [[maybe_unused]] static const bool registered =
      SharedState::registerReset("Bundle", [] { Bundle::main().setRoot({}); });
  return bundle;
}

Bundle::Bundle() : root_(defaultRoot()) { loadInfo(); }

void Bundle::setRoot(const fs::path& root) {
  root_ = root.empty() ? defaultRoot() : root;
  loadInfo();
}

void Bundle::loadInfo() {
  // Starts empty, so a root with neither file keeps no values from the previous root.
  info_ = makeRecord();
  if (const auto text = files::readBytes(root_ / "Info.json")) {
    // Parses without throwing; malformed JSON or a non-object falls through to the plist.
    Json parsed = Json::parse(*text, nullptr, false);
    if (parsed.is_object()) {
      info_ = makeRecord(std::move(parsed));
      return;
    }
  }
  if (auto parsed = plist::readFromFile(root_ / "Info.plist"); parsed && parsed->is_object()) {
    info_ = makeRecord(std::move(*parsed));
  }
}

std::optional<fs::path> Bundle::pathForResource(std::string_view name,
                                                std::string_view type) const {
  std::string fileName(name);
  if (!type.empty()) {
    fileName += ".";
    fileName += type;
  }
  // Rejects names that would name the root itself, its parent, or a path outside one folder level.
  if (fileName.empty() || fileName.find('/') != std::string::npos || fileName == "." ||
      fileName == "..") {
    return std::nullopt;
  }
  if (const fs::path direct = root_ / fileName; files::exists(direct)) {
    return direct;
  }
  // Resources may sit in sub-folders; the first match in path order wins.
  for (const fs::path& relative : files::subpaths(root_)) {
    if (relative.filename() == fileName) {
      return root_ / relative;
    }
  }
  return std::nullopt;
}

std::optional<std::string> Bundle::textResource(std::string_view name,
                                                std::string_view type) const {
  const auto path = pathForResource(name, type);
  if (!path) {
    return std::nullopt;
  }
  auto bytes = files::readBytes(*path);
  // Invalid UTF-8 is reported the same way as a missing file.
  if (!bytes || !isValidUtf8(*bytes)) {
    return std::nullopt;
  }
  return bytes;
}

std::string Bundle::infoValue(std::string_view key) const {
  const Json* value = lookup(info_, key);
  // Only strings and numbers count; an object, array, boolean or null gives "".
  if (value == nullptr || !(value->is_string() || value->is_number())) {
    return std::string();
  }
  return describe(*value);
}

std::string Bundle::bundleIdentifier() const { return infoValue("CFBundleIdentifier"); }

std::string Bundle::name() const {
  const std::string name = infoValue("CFBundleName");
  // An Info name with a slash or a leading dot falls back to the executable's name.
  return isFolderName(name) ? name : executableName();
}

std::string Bundle::displayName() const {
  const std::string name = infoValue("CFBundleDisplayName");
  return isFolderName(name) ? name : this->name();
}

}  // namespace kit
