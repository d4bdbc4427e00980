#include "app/UpdateManifest.h"

#include <string_view>

#include <nlohmann/json.hpp>

#include "kit/foundation/Values.h"

namespace mirthly {

namespace {

// Manifest values as text: text as written, numbers and Booleans as "%@" renders them, a
// missing or null value as "".
std::string manifestText(const kit::Json& manifest, std::string_view key) {
  const kit::Json* value = kit::lookup(manifest, key);
  if (value == nullptr || value->is_null() || value->is_object() || value->is_array()) return "";
  return kit::describe(*value);
}

}  // namespace

std::optional<UpdateManifest> UpdateManifest::parse(const std::string& body) {
  // A top-level fragment ("1.2", "null") parses; it simply has none of the keys.
  const kit::Json json = kit::Json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) return std::nullopt;
  UpdateManifest manifest;
  manifest.autoup = manifestText(json, "autoup");
  manifest.title = manifestText(json, "title");
  manifest.downurl = manifestText(json, "downurl");
  manifest.text = manifestText(json, "text");
  manifest.version = manifestText(json, "version");
  return manifest;
}

}  // namespace mirthly
