#pragma once
// The app bundle: the assets/ folder installed beside the binary ($MIRTHLY_BUNDLE or setRoot()
// override it). Info values come from assets/Info.json.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "kit/foundation/Values.h"

namespace kit {

class Bundle {
 public:
  static Bundle& main();

  const std::filesystem::path& root() const { return root_; }
  void setRoot(const std::filesystem::path& root);

  // Path of "<name>.<type>" (type may be empty) anywhere under the root; nullopt when absent.
  std::optional<std::filesystem::path> pathForResource(std::string_view name,
                                                       std::string_view type) const;
  // The resource's text read as UTF-8; nullopt when absent or unreadable.
  std::optional<std::string> textResource(std::string_view name, std::string_view type) const;
  // An Info value ("CFBundleShortVersionString", "CFBundleIdentifier"); "" when absent.
  std::string infoValue(std::string_view key) const;
  std::string bundleIdentifier() const;
  // The names the app's folders are called by, each usable as one file name: "CFBundleName"
  // and "CFBundleDisplayName" (else the name), or the executable's own name when the Info values
  // give none that is.
  std::string name() const;
  std::string displayName() const;

 private:
  Bundle();
  void loadInfo();
  std::filesystem::path root_;
  Record info_ = makeRecord();
};

}  // namespace kit
