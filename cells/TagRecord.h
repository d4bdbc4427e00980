#pragma once
// One element of a record's `propTagList`: {"Tag_ID": number, "Tag_Key": text}. A tag button
// shows `Tag_Key`; a tap hands the whole element to the row's delegate, and the lists open the
// tag page with both values.

#include <string>

#include "kit/foundation/Values.h"

namespace mirthly {

class TagRecord {
 public:
  TagRecord() = delete;

  // "%@" of `Tag_ID` ("" when the element has none).
  static std::string tagId(const kit::Json& tag);
  // `Tag_Key` as text ("" when missing or not text: an untitled button).
  static std::string tagKey(const kit::Json& tag);
};

}  // namespace mirthly
