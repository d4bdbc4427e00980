/*
 * Reads a tag element's id and key as text for the tag buttons and tag pages.
 */
#include "cells/TagRecord.h"

#include <nlohmann/json.hpp>

namespace mirthly {

std::string TagRecord::tagId(const kit::Json& tag) {
  const kit::Json* value = kit::lookup(tag, "Tag_ID");
  // A missing id, or one that is a bool, object, array or null, gives "".
  if (!value || !(value->is_number() || value->is_string())) return "";
  return kit::describe(*value);
}

std::string TagRecord::tagKey(const kit::Json& tag) {
  const kit::Json* value = kit::lookup(tag, "Tag_Key");
  if (!value) return "";
  // A text key is returned as is; a numeric key is written out as text through `describe`.
  if (value->is_string()) return value->get<std::string>();
  if (value->is_number()) return kit::describe(*value);
  return "";
}

}  // namespace mirthly
