/*
 * Decides which <table> elements of a parsed Gumbo page are laid out as plain blocks, under the
 * page's work and grid budgets from PageLimits::current(). tableContents makes one post-order pass
 * that gives each table the summed own work of every node inside it, with nested tables counted as
 * laid out once. tablesAsBlocks totals the whole page's work with every table as a block. It then
 * walks in document order, carrying a weight that each kept table multiplies by kTableFactor. A
 * table is kept while the work it adds and its gridCells both fit; otherwise it joins the returned
 * set, and its descendants keep the outer weight.
 */
#include "kit/web/TableBudget.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kit/web/GumboTree.h"
#include "kit/web/PageLimits.h"
#include "kit/web/PageRewriter.h"

namespace kit {

namespace {

using gumbo_tree::childrenOf;
using gumbo_tree::isElement;

bool isTable(const GumboNode* node) {
  return isElement(node) && node->v.element.tag == GUMBO_TAG_TABLE;
}

const GumboNode* child(const GumboVector& children, unsigned i) {
  return static_cast<const GumboNode*>(children.data[i]);
}

// The layout work of a node laid out once: 1 for an element, its pieces for a text.
double ownWork(const GumboNode* node) {
  // Every element costs 1 whatever its tag; text-like nodes cost as many pieces as
  // PageRewriter::textPieces finds.
  if (isElement(node)) return 1;
  if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
      node->type == GUMBO_NODE_CDATA) {
    return static_cast<double>(PageRewriter::textPieces(node->v.text.text));
  }
  // Comments, the document node and any other kind cost nothing.
  return 0;
}

// The work of every table's content laid out once (tables inside it counted as blocks).
std::unordered_map<const GumboNode*, double> tableContents(const GumboNode* document) {
  std::unordered_map<const GumboNode*, double> contents;
  // Post-order without recursion: a node's work is added to each table it sits in.
  std::vector<const GumboNode*> tables;
  struct Frame {
    const GumboNode* node;
    bool leaving;
  };
  std::vector<Frame> stack{{document, false}};
  while (!stack.empty()) {
    const Frame frame = stack.back();
    stack.pop_back();
    // The leaving frame was pushed beneath the table's children, so it pops only after all its
    // descendants, closing that table.
    if (frame.leaving) {
      tables.pop_back();
      continue;
    }
    const double work = ownWork(frame.node);
    // The node's work goes to every enclosing table, so a word in a table in a table counts in
    // both contents. A table's own element counts for the tables around it, not for itself.
    for (const GumboNode* table : tables) contents[table] += work;
    if (isTable(frame.node)) {
      // An empty table still gets an entry, so contents.at() below always finds every table, and
      // an empty map means the page has no tables.
      contents[frame.node] += 0;
      tables.push_back(frame.node);
      stack.push_back({frame.node, true});
    }
    // Children are pushed last-first so they pop in document order.
    if (const GumboVector* children = childrenOf(frame.node)) {
      for (unsigned i = children->length; i > 0; --i)
        stack.push_back({child(*children, i - 1), false});
    }
  }
  return contents;
}

}  // namespace

// Only td and th directly under a tr count, each by its colspan clamped through
// PageRewriter::span. Example: rows of [td, td colspan=3] and [td, td] give 2 rows × 4 columns =
// 8.
size_t TableBudget::gridCells(const GumboNode* table) {
  size_t rows = 0;
  size_t columns = 0;
  auto countRow = [&](const GumboNode* row) {
    ++rows;
    size_t width = 0;
    const GumboVector& cells = row->v.element.children;
    for (unsigned i = 0; i < cells.length; ++i) {
      const GumboNode* cell = child(cells, i);
      if (!isElement(cell)) continue;
      if (cell->v.element.tag != GUMBO_TAG_TD && cell->v.element.tag != GUMBO_TAG_TH) continue;
      const GumboAttribute* colspan = gumbo_get_attribute(&cell->v.element.attributes, "colspan");
      width += static_cast<size_t>(
          PageRewriter::span(colspan ? colspan->value : nullptr, PageRewriter::kMaxColspan));
    }
    columns = std::max(columns, width);
  };
  const GumboVector& parts = table->v.element.children;
  for (unsigned i = 0; i < parts.length; ++i) {
    const GumboNode* part = child(parts, i);
    if (!isElement(part)) continue;
    const GumboTag tag = part->v.element.tag;
    // A tr directly under the table is counted here; it is no row group, so the continue below
    // skips it.
    if (tag == GUMBO_TAG_TR) countRow(part);
    if (tag != GUMBO_TAG_TBODY && tag != GUMBO_TAG_THEAD && tag != GUMBO_TAG_TFOOT) continue;
    const GumboVector& rowsOfGroup = part->v.element.children;
    for (unsigned j = 0; j < rowsOfGroup.length; ++j) {
      const GumboNode* row = child(rowsOfGroup, j);
      if (isElement(row) && row->v.element.tag == GUMBO_TAG_TR) countRow(row);
    }
  }
  return rows * columns;
}

std::unordered_set<const GumboNode*> TableBudget::tablesAsBlocks(const GumboNode* document) {
  std::unordered_set<const GumboNode*> blocks;
  const auto contents = tableContents(document);
  if (contents.empty()) return blocks;
  // The page's work with every table a block, then each table in document order, kept while
  // what it adds (its content's work, 1.6 times again, under the tables kept around it) fits.
  double work = 0;
  std::vector<const GumboNode*> nodes{document};
  while (!nodes.empty()) {
    const GumboNode* node = nodes.back();
    nodes.pop_back();
    // The order of this first pass does not matter: it sums each node's work once, the page's cost
    // with every table a block.
    work += ownWork(node);
    if (const GumboVector* children = childrenOf(node)) {
      for (unsigned i = 0; i < children->length; ++i) nodes.push_back(child(*children, i));
    }
  }
  size_t cells = 0;
  const PageLimits& limits = PageLimits::current();
  std::vector<std::pair<const GumboNode*, double>> stack{{document, 1.0}};
  while (!stack.empty()) {
    auto [node, weight] = stack.back();
    stack.pop_back();
    if (isTable(node)) {
      // Example: a table with content 1000 at weight 1 adds 1.6 × 1000 = 1600. A kept table inside
      // it has weight 2.6, so content 100 adds 1.6 × 2.6 × 100 = 416.
      const double added = (kTableFactor - 1) * weight * contents.at(node);
      const size_t grid = gridCells(node);
      // The check is greedy in document order: a large table that does not fit is dropped, and a
      // later smaller one may still be kept.
      if (work + added <= limits.tableWork && cells + grid <= limits.gridCells) {
        work += added;
        cells += grid;
        weight *= kTableFactor;
      } else {
        blocks.insert(node);
      }
    }
    // Children inherit the weight as it stands after this node's decision.
    if (const GumboVector* children = childrenOf(node)) {
      for (unsigned i = children->length; i > 0; --i)
        stack.emplace_back(child(*children, i - 1), weight);
    }
  }
  return blocks;
}

}  // namespace kit
