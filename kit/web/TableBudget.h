#pragma once
// Which tables of a parsed page are laid out as tables, and which as plain blocks. The layout
// engine lays a table's cells out several times over (for their narrowest and widest widths,
// then for their place), so every element and word inside a table costs about 2.6 times what
// it costs outside, and inside a table in a table 2.6 times that again: a few nested tables
// hold the main thread for minutes. It also holds each table's grid whole (rows times the
// widest row's columns), however few cells the markup wrote. Tables are kept in document order
// while the page's layout work and its grid cells stay within their budgets; a table past them
// is laid out as blocks, its content unchanged.

#include <gumbo.h>

#include <cstddef>
#include <unordered_set>

namespace kit {

class TableBudget {
 public:
  // The layout work a page may take, in elements and words laid out once: a page of 1 MB of
  // text in a table, or of 300 KB in a table in a table. About 0.7 µs each on a desktop.
  static constexpr double kMaxLayoutWork = 1200000;
  // What each table around an element multiplies its layout work by.
  static constexpr double kTableFactor = 2.6;
  // The cells of all the page's table grids together.
  static constexpr size_t kMaxGridCells = 200000;

  static std::unordered_set<const GumboNode*> tablesAsBlocks(const GumboNode* document);
  // The cells of `table`'s grid: a row for every row, as many columns as its widest row spans
  // (the rows of tables inside its cells are theirs).
  static size_t gridCells(const GumboNode* table);
};

}  // namespace kit
