#pragma once

#include <optional>
#include <string>

namespace mirthly {

// The published version as the update manifest describes it, handed from the checking thread to
// the main loop by value.
struct UpdateManifest {
  std::string version;
  std::string title;
  std::string text;
  std::string downurl;
  std::string autoup;

  // Reads a manifest body (JSON, a top-level fragment allowed); nullopt when it does not parse.
  // Values that are not text are read as "%@" renders them; missing ones read "".
  static std::optional<UpdateManifest> parse(const std::string& body);
};

}  // namespace mirthly
