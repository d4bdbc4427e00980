#pragma once
// A list screen in miniature for touch tests: a table of real rows of class Cell in a window,
// one per record, measured by the layout helper, each row's tag its index and the table its
// delegate. The delegate side records every report and does what the feeds do: a like or a
// dislike toggles the flags and counts on the row's item, and reloadCellAtIndex reloads every
// visible row whose tag differs from the index.

#include <memory>
#include <string>
#include <vector>

#include "kit/layout/RowHeights.h"
#include "kit/ui/TableView.h"
#include "kit/ui/Window.h"

namespace mirthly::testing {

struct Reports {
  std::vector<std::string> calls;  // "like 2", "playVideo 0", "reload -1", "tag 101"...
  std::vector<kit::Json> tags;
};

template <typename Cell, typename Delegate>
class RowTable : public kit::TableViewDataSource,
                 public kit::TableViewDelegate,
                 public Delegate,
                 public std::enable_shared_from_this<RowTable<Cell, Delegate>> {
 public:
  std::vector<kit::Record> records;
  Reports reports;
  std::shared_ptr<kit::Window> window;
  std::shared_ptr<kit::TableView> table;

  void show() {
    const kit::Rect screen = kit::Screen::main().bounds();
    window = kit::Window::create(screen);
    window->makeKeyAndVisible();
    table = kit::TableView::create(screen);
    table->setSeparatorStyle(kit::TableViewCellSeparatorStyle::None);
    table->template registerClass<Cell>("cell");
    window->addSubview(table);
    table->setDataSource(this->shared_from_this());
    table->setDelegate(this->shared_from_this());
    table->reloadData();
    window->layoutPass();
  }

  std::shared_ptr<Cell> row(long index) {
    return std::dynamic_pointer_cast<Cell>(table->cellForRowAtIndexPath({0, index}));
  }

  long numberOfRowsInSection(kit::TableView& tableView, long) override {
    kit::RowHeights::of(tableView).template startWithCellClass<Cell>(
        kit::Screen::main().bounds().width());
    return static_cast<long>(records.size());
  }
  std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView& tableView,
                                                            const kit::IndexPath& path) override {
    auto cell =
        std::dynamic_pointer_cast<Cell>(tableView.dequeueReusableCellWithIdentifier("cell"));
    cell->setItem(records[static_cast<size_t>(path.row)]);
    cell->setTag(static_cast<int>(path.row));
    if constexpr (requires { cell->setDelegate(std::weak_ptr<Delegate>()); }) {
      cell->setDelegate(std::weak_ptr<Delegate>(this->shared_from_this()));
    }
    return cell;
  }
  bool heightForRowAtIndexPath(kit::TableView& tableView, const kit::IndexPath& path,
                               double& height) override {
    height = kit::RowHeights::of(tableView).heightForRow(
        path, records[static_cast<size_t>(path.row)], "item");
    return true;
  }

  void toggle(Cell& cell, const char* flag, const char* other, const std::string& countKey) {
    kit::Json& item = *cell.item();
    const bool on = kit::boolValue(cell.item(), flag);
    item[flag] = on ? 0 : 1;
    item[countKey] = kit::intValue(cell.item(), countKey) + (on ? -1 : 1);
    item[other] = 0;
  }

  void like(Cell& cell) override {
    reports.calls.push_back("like " + std::to_string(cell.tag()));
    toggle(cell, "propIsUp", "propIsDown", upKey);
  }
  void dislike(Cell& cell) override {
    reports.calls.push_back("dislike " + std::to_string(cell.tag()));
    toggle(cell, "propIsDown", "propIsUp", downKey);
  }
  void comment(Cell& cell) override {
    reports.calls.push_back("comment " + std::to_string(cell.tag()));
    // What the feed may write before the next fill; the row must not show it yet.
    (*cell.item())["propIsComment"] = 1;
  }
  void share(Cell& cell) override {
    reports.calls.push_back("share " + std::to_string(cell.tag()));
  }
  // Not every row's delegate has these, so they cannot say `override`.
  void playVideo(Cell& cell) {  // NOLINT(modernize-use-override)
    reports.calls.push_back("playVideo " + std::to_string(cell.tag()));
  }
  void reloadCellAtIndex(long index) {  // NOLINT(modernize-use-override)
    reports.calls.push_back("reload " + std::to_string(index));
    std::vector<kit::IndexPath> others;
    for (const auto& path : table->indexPathsForVisibleRows()) {
      if (path.row != index) others.push_back(path);
    }
    table->reloadRowsAtIndexPaths(others, kit::TableViewRowAnimation::None);
    window->layoutPass();
  }
  void enterTagPage(const kit::Json& tagRecord) override {
    reports.calls.push_back("tag " + kit::describe(tagRecord.value("Tag_ID", kit::Json())));
    reports.tags.push_back(tagRecord);
  }

  std::string upKey = "upcount";
  std::string downKey = "downcount";
};

}  // namespace mirthly::testing
