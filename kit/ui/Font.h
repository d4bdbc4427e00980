#pragma once
// A font: family, size in points (drawn as that many pixels per point unit), weight. The system
// font is the CJK sans serif every text of the app uses.

#include <string>

namespace kit {

inline constexpr const char* SystemFontFamily = "Noto Sans CJK SC";

struct Font {
  std::string family = SystemFontFamily;
  double pointSize = 17;
  bool bold = false;

  static Font systemFont(double size) { return {SystemFontFamily, size, false}; }
  static Font boldSystemFont(double size) { return {SystemFontFamily, size, true}; }
  // The height of one line of this font as the current text measurer sees it.
  double lineHeight() const;

  friend bool operator==(const Font&, const Font&) = default;
};

}  // namespace kit
