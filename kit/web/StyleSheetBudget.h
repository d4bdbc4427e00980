#pragma once
// A page's style-sheet text held to its bounds before the layout engine reads it. The engine
// reads a selector in time and memory that grow with the square of its length (at each step it
// splits the rest of the selector again, and keeps every split until the last step is read),
// reads a nested `@media` block from a copy of the rest of its sheet at each level, reads the
// argument of a `:not(` again at each level of its nesting for every element it tries, and takes
// out each comment by moving the rest of the sheet. So before the engine sees a sheet:
//  - its comments are taken out, as the engine would take them out;
//  - a rule with a selector longer than PageLimits::selectorBytes, of more steps (compound
//    selectors) than selectorSteps, or with `:not(` nested deeper than notNesting, is dropped;
//  - a block nested deeper than blockNesting (`@media` in `@media` ..., a rule's own block the
//    last) is dropped;
//  - once the page's sheets have given PageLimits::sheetBytes of text, the rest of the sheet and
//    every later sheet of the page are dropped.
// Everything else goes to the engine as it came, rule by rule; text the engine would make no rule
// of (a stray `}`, a rule with no end) is left out. What a page lost is logged once, when it has
// been read (WebDocument). The master style sheet is the app's own and is not held here.

#include <cstddef>
#include <string>
#include <string_view>

namespace kit {

class StyleSheetBudget {
 public:
  // Selectors of real pages have up to five or six steps and a hundred-odd bytes. The engine's
  // time for a sheet of selectors at these bounds grows with its bytes times the steps: 256 KB of
  // them at 16 steps, spaced with blanks, takes it under 0.1 s.
  static constexpr std::size_t kMaxSelectorBytes = 1024;
  static constexpr std::size_t kMaxSelectorSteps = 16;
  // `:not(:not(a))` is as deep as a real page goes.
  static constexpr std::size_t kMaxNotNesting = 4;
  // `@media` in `@supports` in `@media` ... is three.
  static constexpr std::size_t kMaxBlockNesting = 8;
  // A page's own style sheets in all: those of real pages come to a few tens of KB.
  static constexpr std::size_t kMaxSheetBytes = std::size_t{256} * 1024;

  // `sheet`, one of the page's style sheets in the order they come, as the engine may read it.
  std::string admit(std::string_view sheet);

  // The rules and blocks dropped so far (the rest of a sheet counts as one).
  std::size_t dropped() const { return dropped_; }

 private:
  // Writes the rules of `text[begin, end)`, a sheet or the body of a block nested `depth` deep,
  // to `out`. False once the page's sheets are past their bytes.
  bool rules(std::string_view text, std::size_t begin, std::size_t end, std::size_t depth,
             std::string& out);
  // Whether every selector of a rule's `prelude` is within the bounds.
  static bool selectorsWithin(std::string_view prelude);
  static bool selectorWithin(std::string_view selector);
  bool keep(std::string_view item, std::string& out);
  void drop();

  std::size_t bytes_ = 0;
  std::size_t dropped_ = 0;
  bool full_ = false;
};

}  // namespace kit
