/*
 * Reads content records for every row type so that missing, null or mistyped values all fall back
 * the same way: a text becomes "", a count becomes "0". Flags and numbers are read through kit's
 * own numeric readers. ContentKeys holds the field names for each record family. The mixed
 * family's names are written out here; the other families take their names from their ContentKind,
 * always with the "propMember…" avatar and name keys.
 */
#include "cells/ContentRecord.h"

#include <nlohmann/json.hpp>

#include "common/AppConfiguration.h"
#include "common/ContentKind.h"

namespace mirthly {

const ContentKeys& ContentKeys::mixed() {
  // Built once, on the first call, and then shared; callers keep a reference to it.
  static const ContentKeys keys{"membericon", "membername", "time",         "title",
                                "upcount",    "downcount",  "commentcount", "sharecount"};
  return keys;
}

namespace {

// Only the avatar and name keys are the same for all three families; the other six come from the
// kind.
ContentKeys keysOf(const ContentKind& kind) {
  return {"propMemberIcon", "propMemberName",  kind.timeKey,         kind.textKey,
          kind.upCountKey,  kind.downCountKey, kind.commentCountKey, kind.shareCountKey};
}

}  // namespace

const ContentKeys& ContentKeys::picture() {
  static const ContentKeys keys = keysOf(ContentKind::of(ContentKind::Picture));
  return keys;
}

const ContentKeys& ContentKeys::joke() {
  static const ContentKeys keys = keysOf(ContentKind::of(ContentKind::Joke));
  return keys;
}

const ContentKeys& ContentKeys::video() {
  static const ContentKeys keys = keysOf(ContentKind::of(ContentKind::Video));
  return keys;
}

// A string is returned as it is and a number as kit::describe writes it, so 12 becomes "12".
// Arrays, objects and booleans give "".
std::string ContentRecord::text(const kit::Record& record, std::string_view key) {
  const kit::Json* value = kit::lookup(record, key);
  if (!value) return "";
  if (value->is_string()) return value->get<std::string>();
  if (value->is_number()) return kit::describe(*value);
  return "";
}

// Unlike text, a boolean is allowed here. Anything that is not a string, number or boolean, and a
// missing key, gives "0", so a count button always has something to show.
std::string ContentRecord::count(const kit::Record& record, std::string_view key) {
  const kit::Json* value = kit::lookup(record, key);
  if (!value) return "0";
  if (value->is_string() || value->is_number() || value->is_boolean()) return kit::describe(*value);
  return "0";
}

bool ContentRecord::flag(const kit::Record& record, std::string_view key) {
  return kit::boolValue(record, key);
}

double ContentRecord::number(const kit::Record& record, std::string_view key) {
  return kit::doubleValue(record, key);
}

bool ContentRecord::showsAd(const kit::Record& record) { return flag(record, "isShowAd"); }

// The pointer points into the record itself. It is only good while that record lives and stays
// unchanged.
const kit::Json* ContentRecord::tagList(const kit::Record& record) {
  const kit::Json* value = kit::lookup(record, "propTagList");
  return value && value->is_array() ? value : nullptr;
}

// Plain concatenation, with no separator added. The path has to supply the slash, if one is
// needed, itself.
std::string ContentRecord::imageAddress(std::string_view path) {
  return AppConfiguration::imageHost() + std::string(path);
}

std::string ContentRecord::avatarAddress(std::string_view value) {
  // The "http" prefix also matches "https" addresses, so both are used as they are.
  if (value.starts_with("http")) return std::string(value);
  return imageAddress(value);
}

// The check is case-sensitive: a path ending in ".GIF" does not count.
bool ContentRecord::isGifPath(std::string_view path) { return path.ends_with(".gif"); }

}  // namespace mirthly
