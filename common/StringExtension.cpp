#include "common/StringExtension.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "kit/foundation/Dates.h"
#include "kit/foundation/Format.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/Strings.h"
#include "kit/ui/TextMeasurer.h"

namespace mirthly {

kit::Size sizeWithFont(const std::string& text, const kit::Font& font, kit::Size maxSize) {
  return kit::TextMeasurer::current().measure(text, font, maxSize);
}

double textSizeWithFont(const std::string& text, const kit::Font& font, kit::Size maxSize) {
  return sizeWithFont(text, font, maxSize).width;
}

kit::AttributedString attributedStringFromStingWithFont(const std::string& text,
                                                        const kit::Font& font, double lineSpacing) {
  kit::AttributedString result(text);
  kit::Range whole{0, result.length()};
  result.addFont(font, whole);
  kit::ParagraphStyle style;
  style.lineSpacing = lineSpacing;
  result.addParagraphStyle(style, whole);
  return result;
}

std::string getCachePath(const std::string& name, const std::string& suffix) {
  return (kit::paths::documents() / kit::format("%@%@", name, suffix)).string();
}

std::string getText(const std::string& text) {
  // The content server writes the two characters "/" "n" as its line marker in descriptions;
  // they go with the tags. Real line feeds stay.
  std::string cleaned = kit::regexReplaceAll(text, "<[^>]*>|/n", "");
  auto parts = kit::split(cleaned, "|");
  return parts.size() == 2 ? parts[1] : parts[0];
}

namespace {

// The decimal number at the start of `text` (after blanks): digits with an optional sign, point
// and exponent, the rest ignored; false when there is none.
bool leadingNumber(const std::string& text, double& value) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
      while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
      i = j;
    }
  }
  value = std::strtod(text.substr(start, i - start).c_str(), nullptr);
  return std::isfinite(value);
}

}  // namespace

std::string getDateFromJsonString(const std::string& jsonDate) {
  auto parts = kit::split(jsonDate, "(");
  double milliseconds = 0;
  if (parts.size() < 2 || !leadingNumber(parts[1], milliseconds)) return "";
  // Whole seconds: the fraction is dropped, as writing the date to the second does.
  double item = std::floor(milliseconds / 1000);
  // Dates no calendar text can hold (beyond the year 9999 either way) have no answer.
  if (std::fabs(item) > 253402300799.0) return "";
  double age = std::trunc(kit::currentTime() - item);
  if (age >= 86400 || age <= -86400) return kit::DateFormatter("yyyy-MM-dd").stringFromDate(item);
  long long seconds = static_cast<long long>(age);
  if (seconds < 60) return "刚刚";
  if (seconds < 3600) return kit::format("%d分钟前", seconds / 60);
  return kit::format("%d小时前", seconds / 3600);
}

std::string getCruttentTime() {
  return kit::DateFormatter("yyyy-MM-dd HH:mm:ss").stringFromDate(kit::currentTime());
}

}  // namespace mirthly
