/*
 * Runs after the engine has read an element's styles. It clamps the element's CSS lengths to plus
 * or minus PageRewriter::kMaxLength, converting fixed units to CSS pixels for the comparison.
 * Where the engine has already turned a side into int pixels, those pixels are worked out again
 * from the held length. Line height is held only in the engine's own pixel field.
 */
#include "kit/web/StyleLengths.h"

#include <algorithm>
#include <cmath>

#include "kit/web/HtmlTagAccess.h"
#include "kit/web/PageRewriter.h"

namespace kit {

namespace {

constexpr double kMax = PageRewriter::kMaxLength;

// CSS pixels in one of `units` (0 for units whose size is not fixed here).
double pixelsPer(litehtml::css_units units, int fontSize) {
  switch (units) {
    case litehtml::css_units_em:
      return std::max(1, fontSize);
    case litehtml::css_units_ex:
      return std::max(1, fontSize) / 2.0;
    case litehtml::css_units_pt:
      return 96.0 / 72.0;
    case litehtml::css_units_in:
      return 96.0;
    case litehtml::css_units_cm:
      return 96.0 / 2.54;
    case litehtml::css_units_mm:
      return 96.0 / 25.4;
    default:
      // px, %, vw, vh, vmin, vmax and unitless numbers are held as they are.
      return 1;
  }
}

// Holds `length` within [low, high] CSS pixels (or percent); true when it changed.
bool holdLength(litehtml::css_length& length, double low, double high, int fontSize) {
  // Keywords such as auto are left alone.
  if (length.is_predefined()) return false;
  const double value = length.val();
  const double per = pixelsPer(length.units(), fontSize);
  double held = value;
  // NaN fails every comparison below, so it is set to 0 here.
  if (std::isnan(value)) {
    held = 0;
  } else if (value * per > high) {
    held = high / per;
  } else if (value * per < low) {
    held = low / per;
  }
  // An unchanged length returns false, so repixel() leaves the engine's pixels as they are.
  if (held == value) return false;
  length.set_value(static_cast<float>(held), length.units());
  return true;
}

// The engine's pixels of a length it held (0 stays 0: the engine zeroes some on purpose).
void repixel(int& pixels, litehtml::css_length& length, bool changed, litehtml::html_tag& tag,
             int fontSize) {
  // Without a document the pixels become 0.
  if (!changed || pixels == 0) return;
  const auto doc = tag.get_document();
  pixels = doc ? doc->cvt_units(length, fontSize) : 0;
}

void holdSides(litehtml::css_length& left, litehtml::css_length& right, litehtml::css_length& top,
               litehtml::css_length& bottom, litehtml::margins* pixels, double low,
               litehtml::html_tag& tag, int fontSize) {
  // All four sides are held before any pixels are worked out again; `low` is minus kMax for
  // margins and offsets, 0 for paddings and borders.
  const bool l = holdLength(left, low, kMax, fontSize);
  const bool r = holdLength(right, low, kMax, fontSize);
  const bool t = holdLength(top, low, kMax, fontSize);
  const bool b = holdLength(bottom, low, kMax, fontSize);
  // Offsets have no pixel fields, so they are held only as CSS lengths.
  if (pixels == nullptr) return;
  repixel(pixels->left, left, l, tag, fontSize);
  repixel(pixels->right, right, r, tag, fontSize);
  repixel(pixels->top, top, t, tag, fontSize);
  repixel(pixels->bottom, bottom, b, tag, fontSize);
}

// The line height the styles ask for, in pixels, when it is past the range; the engine
// multiplies a unitless one by the font size into an int.
void holdLineHeight(litehtml::html_tag& tag, int fontSize) {
  // Read with inheritance and "normal" as the default; the keyword "normal" returns at
  // is_predefined().
  const char* text = tag.get_style_property("line-height", true, "normal");
  if (text == nullptr) return;
  litehtml::css_length length;
  length.fromString(text, "normal");
  if (length.is_predefined()) return;
  double pixels = length.val();
  // Unitless and em heights multiply the font size: 2 at a 16 px font is 32 px, and 150% is 24 px.
  if (length.units() == litehtml::css_units_none || length.units() == litehtml::css_units_em) {
    pixels *= fontSize;
  } else if (length.units() == litehtml::css_units_percentage) {
    pixels = pixels * fontSize / 100;
  } else {
    pixels *= pixelsPer(length.units(), fontSize);
  }
  // A NaN or negative height sets the engine's field to 0 and one past kMax sets it to kMax; a
  // height in range leaves the engine's value untouched.
  if (std::isnan(pixels) || pixels < 0) {
    HtmlTagAccess::lineHeight(tag) = 0;
  } else if (pixels > kMax) {
    HtmlTagAccess::lineHeight(tag) = static_cast<int>(kMax);
  }
}

}  // namespace

void StyleLengths::hold(litehtml::html_tag& tag) {
  const int fontSize = HtmlTagAccess::fontSize(tag);
  auto& margins = HtmlTagAccess::cssMargins(tag);
  holdSides(margins.left, margins.right, margins.top, margins.bottom, &HtmlTagAccess::margins(tag),
            -kMax, tag, fontSize);
  auto& padding = HtmlTagAccess::cssPadding(tag);
  holdSides(padding.left, padding.right, padding.top, padding.bottom, &HtmlTagAccess::padding(tag),
            0, tag, fontSize);
  auto& borders = HtmlTagAccess::cssBorders(tag);
  holdSides(borders.left.width, borders.right.width, borders.top.width, borders.bottom.width,
            &HtmlTagAccess::borders(tag), 0, tag, fontSize);
  auto& offsets = HtmlTagAccess::cssOffsets(tag);
  holdSides(offsets.left, offsets.right, offsets.top, offsets.bottom, nullptr, -kMax, tag,
            fontSize);
  for (litehtml::css_length* length :
       {&HtmlTagAccess::cssWidth(tag), &HtmlTagAccess::cssHeight(tag),
        &HtmlTagAccess::cssMinWidth(tag), &HtmlTagAccess::cssMinHeight(tag),
        &HtmlTagAccess::cssMaxWidth(tag), &HtmlTagAccess::cssMaxHeight(tag)}) {
    // Sizes are held only as CSS lengths; no pixel fields are worked out again for them.
    holdLength(*length, 0, kMax, fontSize);
  }
  holdLength(HtmlTagAccess::cssTextIndent(tag), -kMax, kMax, fontSize);
  // holdLength() runs as the argument, so repixel() learns whether the spacing changed.
  repixel(HtmlTagAccess::borderSpacingX(tag), HtmlTagAccess::cssBorderSpacingX(tag),
          holdLength(HtmlTagAccess::cssBorderSpacingX(tag), 0, kMax, fontSize), tag, fontSize);
  repixel(HtmlTagAccess::borderSpacingY(tag), HtmlTagAccess::cssBorderSpacingY(tag),
          holdLength(HtmlTagAccess::cssBorderSpacingY(tag), 0, kMax, fontSize), tag, fontSize);
  holdLineHeight(tag, fontSize);
}

}  // namespace kit
