#pragma once
// Text helpers every layer uses: measuring text in a font, line-spaced text, the path of a
// list-cache file, cleaning share texts and turning server dates into relative times.

#include <string>

#include "kit/ui/AttributedString.h"
#include "kit/ui/Font.h"
#include "kit/ui/Geometry.h"

namespace mirthly {

// The size of `text` drawn in `font` within `maxSize`, wrapping at words over several lines
// (bounding rectangle from the line-fragment origin), not rounded.
kit::Size sizeWithFont(const std::string& text, const kit::Font& font, kit::Size maxSize);
// The width of that same measurement.
double textSizeWithFont(const std::string& text, const kit::Font& font, kit::Size maxSize);

// `text` in `font` with `lineSpacing` between its lines, both over the whole text.
kit::AttributedString attributedStringFromStingWithFont(const std::string& text,
                                                        const kit::Font& font, double lineSpacing);

// Documents/<name><suffix>: where a channel keeps its list cache.
std::string getCachePath(const std::string& name, const std::string& suffix);

// A share text cleaned: HTML tags and every "/n" (the server's line marker) removed, then split at
// "|": the second part when there are exactly two, else the first.
std::string getText(const std::string& text);

// A server date in the .NET JSON form ("/Date(1428998400000+0800)/": milliseconds since 1970
// after the "(") as a relative time: "刚刚" under a minute (and up to a day in the future),
// "%d分钟前" under an hour, "%d小时前" under a day, else the date as "yyyy-MM-dd" in local time.
// "" for a text without "(" or without a number after it.
std::string getDateFromJsonString(const std::string& jsonDate);

// Now as "yyyy-MM-dd HH:mm:ss" in local time.
std::string getCruttentTime();

}  // namespace mirthly
