#pragma once
// Holds the lengths an element's styles give it to the ranges the page rewriter holds length
// attributes to (PageRewriter::kMaxLength, in CSS pixels or percent), whether they come from a
// style sheet, a style attribute or an attribute: widths, heights, margins, paddings, border
// widths, offsets, text indents, line heights and border spacing. The layout engine keeps
// positions in int and converts a float to int wherever it places a box: a 1e9px margin or a
// 1e9% width would overflow its sums. Margins, offsets and indents may be negative as far.

#include <litehtml/litehtml.h>

namespace kit {

class StyleLengths {
 public:
  // Holds the lengths of `tag`, whose styles the engine has just read.
  static void hold(litehtml::html_tag& tag);
};

}  // namespace kit
