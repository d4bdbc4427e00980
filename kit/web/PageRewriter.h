#pragma once
// Writes a parsed page out again as markup that the layout engine's own parse turns into the
// same tree, within the page's limits: elements nested deeper than the depth limit are reduced
// to their text, the element and text budgets end the page where they are spent, tables past their
// budget are written as plain blocks, and numbers in attributes are held to what the layout engine
// can take. Every element is closed explicitly, so the second parse builds no element the written
// page does not hold.

#include <gumbo.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace kit {

class PageRewriter {
 public:
  struct Limits {
    int maxDepth = 0;
    size_t maxElements = 0;
    size_t maxTextPieces = 0;
    // Tables written as blocks (see TableBudget).
    const std::unordered_set<const GumboNode*>* blockTables = nullptr;
    // Everything but the text left out (the last resort for a page whose rewrite still builds
    // more than its budget).
    bool textOnly = false;
    // <style> elements written (a page whose style sheets the layout engine cannot read is
    // written again without them).
    bool styleSheets = true;
  };

  // The largest number a width, height, border or spacing attribute keeps, in CSS pixels (or
  // percent): far larger than any screen, far from where the layout's integer sums overflow.
  static constexpr double kMaxLength = 10000;
  // HTML's own limits of a cell's span.
  static constexpr long kMaxColspan = 1000;
  static constexpr long kMaxRowspan = 65534;

  // The value `name`'s number is held to, when `value` is past it; nullopt when it is within
  // bounds (or `name` is no numeric attribute the layout reads).
  static std::optional<std::string> clampedAttribute(std::string_view name, std::string_view value);
  // The span a cell's colspan (or rowspan) attribute gives, within HTML's limits.
  static long span(const char* value, long max);

  // The elements the layout engine makes of `text`: one a word and one a run of blanks, one
  // for every Chinese (or other three-byte) character.
  static size_t textPieces(const char* text);
  // How many bytes of `text` its first `maxPieces` pieces take; `pieces` gets how many there
  // are in them.
  static size_t textPrefix(const char* text, size_t maxPieces, size_t& pieces);

  static std::string write(const GumboNode* document, const Limits& limits);
};

}  // namespace kit
