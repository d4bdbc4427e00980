#pragma once
// XML property lists of JSON values. Dictionaries, arrays, text, integers, reals and booleans
// map both ways, and JSON binary values map to data. A JSON null has no property-list form, nor
// has text holding a NUL character: writing a value that holds either anywhere fails and writes
// nothing, so an earlier file survives. Dates read as seconds since 1970. Reading refuses a
// document whose keys or texts hold a NUL or are not UTF-8, as it refuses any malformed one.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "kit/foundation/Values.h"

namespace kit::plist {

// XML text of `value`; nullopt when it holds a JSON null (or NUL in text).
std::optional<std::string> toXml(const Json& value);
// nullopt when `xml` is not a property list.
std::optional<Json> fromXml(std::string_view xml);

// `value` must be an array or a dictionary; writes atomically. False and nothing written
// otherwise.
bool writeToFile(const Json& value, const std::filesystem::path& path);
std::optional<Json> readFromFile(const std::filesystem::path& path);

}  // namespace kit::plist
