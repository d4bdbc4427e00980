#pragma once
// What a page's styles may ask of the layout engine, for one page: its elements are made here
// (StyledElement around the engine's own kinds), its style sheets' text is held to its bounds
// before the engine reads it (StyleSheetBudget), their selectors are matched within a budget
// (StyleMatching), and once the engine has read an element's styles its lengths are held to
// their limits (StyleLengths) and, for the whole page, its tables made with CSS are held to the
// page's table budget (StyledTables).

#include <litehtml/litehtml.h>

#include <memory>

#include "kit/web/StyleMatching.h"
#include "kit/web/StyleSheetBudget.h"
#include "kit/web/StyledTables.h"

namespace kit {

class PageStyle {
 public:
  // The element the engine makes for `tag`, answering its style questions here.
  std::shared_ptr<litehtml::element> create(const char* tag,
                                            const std::shared_ptr<litehtml::document>& doc);

  const StyleSheetBudget& sheets() const { return sheets_; }
  StyleMatching& matching() { return matching_; }
  const StyleMatching& matching() const { return matching_; }
  // The engine has read the styles of `tag` (of the whole page when `root`).
  void styled(litehtml::html_tag& tag, bool root);
  // Tables made with CSS laid out as blocks.
  std::size_t tablesAsBlocks() const { return tablesAsBlocks_; }

 private:
  StyleSheetBudget sheets_;
  StyleMatching matching_;
  StyledTables tables_;
  std::size_t tablesAsBlocks_ = 0;
};

}  // namespace kit
