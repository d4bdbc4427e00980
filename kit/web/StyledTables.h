#pragma once
// Tables made with CSS display values (`table`, `table-row-group`, `table-row`, `table-cell`,
// the engine wrapping what lacks its table or row in anonymous ones) under the page's table
// budget, the one its <table> elements take from (TableBudget): every table's content costs
// kTableFactor times its plain layout, under every table around it, and its grid (rows times
// the widest row's columns, every cell's colspan within HTML's limit) counts into the page's
// grid cells. Once the engine has read the page's styles, its tables are taken in document
// order; a table made with CSS that its work or grid would take past the budget is laid out as
// blocks, its content unchanged. <table> elements were budgeted before layout: they are kept
// and counted. When the page's styles are read again (a media query that changed), only the
// tables kept the first time may be tables.

#include <litehtml/litehtml.h>

#include <cstddef>
#include <unordered_set>
#include <vector>

namespace kit {

class StyledTables {
 public:
  // Lays the tables past the budget out as blocks; the number of tables it made blocks.
  std::size_t fit(litehtml::element& root);

 private:
  bool fitted_ = false;
  // The elements there were the first time (in address order: a dense page has hundreds of
  // thousands, and a set would hold four times their bytes), and the parts of the tables kept
  // then.
  std::vector<const litehtml::element*> seen_;
  std::unordered_set<const litehtml::element*> kept_;
};

}  // namespace kit
