#pragma once
// Reading a `ContentRecord` (one content item as the server sends it, held unchanged) the way
// every row reads it: texts, counts, flags and sizes, with one rule for values that are missing,
// null or of another type than expected, so that no row crashes on them and all show the same.
//
// The key families differ only in names; ContentKeys names the keys of the parts every row has.

#include <string>
#include <string_view>

#include "kit/foundation/Values.h"

namespace mirthly {

// The keys the standard row parts read, per family.
struct ContentKeys {
  std::string_view memberIcon;
  std::string_view memberName;
  std::string_view time;
  std::string_view text;
  std::string_view upCount;
  std::string_view downCount;
  std::string_view commentCount;
  std::string_view shareCount;

  // Recommend list and tag pages (records of any type).
  static const ContentKeys& mixed();
  // "Img_", "Para_" and "Vide_" families (their content kinds' keys).
  static const ContentKeys& picture();
  static const ContentKeys& joke();
  static const ContentKeys& video();
};

class ContentRecord {
 public:
  ContentRecord() = delete;

  // A text field: text as it is, a number as "%@" writes it; "" when missing, null or of any
  // other type (an absent name or caption shows nothing).
  static std::string text(const kit::Record& record, std::string_view key);
  // A count as "%@" writes it (numbers in decimal, text unchanged, true/false as 1/0); "0" when
  // missing, null or of any other type, so a button never shows "(null)".
  static std::string count(const kit::Record& record, std::string_view key);
  // A 0/1 flag through its numeric value ("1", 1, true); missing or null is false.
  static bool flag(const kit::Record& record, std::string_view key);
  // A number through its numeric value (numeric text counts); missing or null is 0.
  static double number(const kit::Record& record, std::string_view key);
  // The client's own "isShowAd": the banner rides over the foot of this row.
  static bool showsAd(const kit::Record& record);
  // `propTagList` when it is an array; nullptr for anything else (no tags).
  static const kit::Json* tagList(const kit::Record& record);

  // The image host followed by `path` ("%@%@").
  static std::string imageAddress(std::string_view path);
  // An avatar: the value itself when it begins with "http", else on the image host.
  static std::string avatarAddress(std::string_view value);
  // A path ending in ".gif" marks an animated picture.
  static bool isGifPath(std::string_view path);
};

}  // namespace mirthly
