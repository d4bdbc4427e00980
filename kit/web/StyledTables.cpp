#include "kit/web/StyledTables.h"

#include <litehtml/litehtml.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kit/web/HtmlTagAccess.h"
#include "kit/web/PageLimits.h"
#include "kit/web/PageRewriter.h"
#include "kit/web/TableBudget.h"

namespace kit {

namespace {

using litehtml::element;
using litehtml::style_display;

bool isTablePart(style_display d) {
  switch (d) {
    case litehtml::display_table:
    case litehtml::display_inline_table:
    case litehtml::display_table_row_group:
    case litehtml::display_table_header_group:
    case litehtml::display_table_footer_group:
    case litehtml::display_table_row:
    case litehtml::display_table_cell:
      return true;
    default:
      return false;
  }
}

bool isRowGroup(style_display d) {
  return d == litehtml::display_table_row_group || d == litehtml::display_table_header_group ||
         d == litehtml::display_table_footer_group;
}

bool isTable(style_display d) {
  return d == litehtml::display_table || d == litehtml::display_inline_table;
}

// Whether a part shown as `d` inside one shown as `parent` belongs to its parent's table (the
// engine wraps a part in anonymous ones up to a table otherwise).
bool belongs(style_display d, style_display parent) {
  if (d == litehtml::display_table_cell) return parent == litehtml::display_table_row;
  if (d == litehtml::display_table_row) return isRowGroup(parent) || isTable(parent);
  if (isRowGroup(d)) return isTable(parent);
  return false;
}

struct Table {
  std::vector<element*> roots;
  std::vector<element*> members;
  bool html = false;
};

template <typename Visit>
void preorder(element& root, Visit visit) {
  std::vector<element*> stack{&root};
  while (!stack.empty()) {
    element* node = stack.back();
    stack.pop_back();
    visit(*node);
    const auto& children = HtmlTagAccess::children(*node);
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(it->get());
  }
}

double nodesUnder(element& root) {
  double nodes = 0;
  preorder(root, [&nodes](element&) { ++nodes; });
  return nodes;
}

// Rows times the widest row's columns, as the engine builds the grid.
std::size_t gridCells(const Table& table) {
  auto width = [](const element& row) {
    std::size_t columns = 0;
    bool run = false;  // a run of other content in a row is one anonymous cell
    for (const auto& child : HtmlTagAccess::children(const_cast<element&>(row))) {
      if (child->get_display() == litehtml::display_table_cell) {
        columns += static_cast<std::size_t>(
            PageRewriter::span(child->get_attr("colspan"), PageRewriter::kMaxColspan));
        run = false;
      } else if (!child->is_white_space() && !run) {
        ++columns;
        run = true;
      }
    }
    return columns;
  };
  std::size_t rows = 0, widest = 0, looseCells = 0;
  for (const element* member : table.members) {
    const style_display d = member->get_display();
    if (d == litehtml::display_table_row) {
      ++rows;
      widest = std::max(widest, width(*member));
    }
  }
  for (const element* root : table.roots) {
    if (root->get_display() == litehtml::display_table_cell) {
      looseCells += static_cast<std::size_t>(
          PageRewriter::span(root->get_attr("colspan"), PageRewriter::kMaxColspan));
    }
  }
  if (looseCells > 0) {
    ++rows;
    widest = std::max(widest, looseCells);
  }
  return rows * widest;
}

void showAsBlock(element& el) {
  if (auto* tag = dynamic_cast<litehtml::html_tag*>(&el)) {
    HtmlTagAccess::display(*tag) = litehtml::display_block;
  }
}

}  // namespace

std::size_t StyledTables::fit(element& root) {
  if (fitted_) {
    // Only the tables kept the first time have what the engine builds for a table.
    preorder(root, [this](element& el) {
      if (isTablePart(el.get_display()) && kept_.count(&el) == 0 &&
          std::binary_search(seen_.begin(), seen_.end(), &el)) {
        showAsBlock(el);
      }
    });
    return 0;
  }
  fitted_ = true;

  // The page's tables: each part with the table it belongs to; a part that belongs to none
  // starts an anonymous table, with the parts of its kind right after it.
  std::vector<Table> tables;
  std::unordered_map<const element*, std::size_t> tableOf;
  std::unordered_map<const element*, std::size_t> rootOf;
  std::unordered_map<const element*, const element*> lastChild;  // of each parent, so far
  double work = 0;
  preorder(root, [&](element& el) {
    ++work;
    seen_.push_back(&el);
    const element::ptr parent = el.parent();
    const element* previous = nullptr;
    if (parent && !el.is_white_space()) {
      auto& last = lastChild[parent.get()];
      previous = last;
      last = &el;
    }
    const style_display d = el.get_display();
    if (!isTablePart(d)) return;
    if (parent && tableOf.count(parent.get()) > 0 && belongs(d, parent->get_display())) {
      const std::size_t t = tableOf[parent.get()];
      tableOf[&el] = t;
      tables[t].members.push_back(&el);
      return;
    }
    std::size_t t = tables.size();
    if (!isTable(d) && previous != nullptr && rootOf.count(previous) > 0 &&
        previous->get_display() == d) {
      t = rootOf[previous];
    } else {
      tables.emplace_back();
      const char* tag = el.get_tagName();
      tables[t].html = isTable(d) && tag != nullptr && std::strcmp(tag, "table") == 0;
    }
    tableOf[&el] = t;
    rootOf[&el] = t;
    tables[t].roots.push_back(&el);
    tables[t].members.push_back(&el);
  });
  std::sort(seen_.begin(), seen_.end());
  seen_.shrink_to_fit();
  if (tables.empty()) return 0;

  // In document order, each table kept while what it adds fits: its content again
  // (kTableFactor - 1) times, under the tables kept around it.
  std::vector<bool> kept(tables.size(), false), decided(tables.size(), false);
  std::size_t cells = 0;
  const PageLimits& limits = PageLimits::current();
  std::vector<std::pair<element*, double>> stack{{&root, 1.0}};
  while (!stack.empty()) {
    auto [node, weight] = stack.back();
    stack.pop_back();
    if (auto it = rootOf.find(node); it != rootOf.end()) {
      const std::size_t t = it->second;
      if (!decided[t]) {
        decided[t] = true;
        double content = 0;
        for (element* r : tables[t].roots) content += nodesUnder(*r);
        const double added = (TableBudget::kTableFactor - 1) * weight * content;
        const std::size_t grid = gridCells(tables[t]);
        if (tables[t].html ||
            (work + added <= limits.tableWork && cells + grid <= limits.gridCells)) {
          kept[t] = true;
          work += added;
          cells += grid;
        }
      }
      if (kept[t]) weight *= TableBudget::kTableFactor;
    }
    const auto& children = HtmlTagAccess::children(*node);
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
      stack.emplace_back(child->get(), weight);
    }
  }

  std::size_t blocks = 0;
  for (std::size_t t = 0; t < tables.size(); ++t) {
    if (kept[t]) {
      kept_.insert(tables[t].members.begin(), tables[t].members.end());
      continue;
    }
    ++blocks;
    for (element* member : tables[t].members) showAsBlock(*member);
  }
  return blocks;
}

}  // namespace kit
