#pragma once
// The budgets every page is held to, read where each is spent (PageSource, TableBudget,
// StyledTables, StyleMatching, PagePictures, StyleSheetBudget). They are the figures those classes
// name; a test or a fuzz target may make them small for the process, so that a small page reaches
// each of them.

#include <cstddef>

namespace kit {

struct PageLimits {
  // Elements a page may build, and pieces of text (PageSource).
  std::size_t elements;
  std::size_t textPieces;
  // Layout work of tables, and their grid cells (TableBudget, StyledTables).
  double tableWork;
  std::size_t gridCells;
  // Work of matching the page's selectors in one style pass (StyleMatching).
  std::size_t styleWork;
  // Decoded pixels of the page's pictures (PagePictures).
  std::size_t pictureBytes;
  // The text of the page's style sheets (StyleSheetBudget): a selector's bytes and steps, how
  // deep `:not(` and blocks nest, and the bytes of the page's sheets in all.
  std::size_t selectorBytes;
  std::size_t selectorSteps;
  std::size_t notNesting;
  std::size_t blockNesting;
  std::size_t sheetBytes;

  // What pages are held to now.
  static PageLimits& current();
  // The figures of the classes that spend them.
  static PageLimits defaults();
};

// Sets the limits for its lifetime (in a test), then puts back the ones before.
class ScopedPageLimits {
 public:
  explicit ScopedPageLimits(const PageLimits& limits) : saved_(PageLimits::current()) {
    PageLimits::current() = limits;
  }
  ~ScopedPageLimits() { PageLimits::current() = saved_; }
  ScopedPageLimits(const ScopedPageLimits&) = delete;
  ScopedPageLimits& operator=(const ScopedPageLimits&) = delete;

 private:
  PageLimits saved_;
};

}  // namespace kit
