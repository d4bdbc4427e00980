#pragma once
// The RowClass of a cell class: how a list screen makes its rows (T::create(style, "cell") or
// std::make_shared<T>(style, "cell")), fills them (T::setItem), reads their record (T::item) and
// measures them. `setDelegate` makes the screen the row's delegate; rows without one pass none.

#include <concepts>
#include <functional>
#include <memory>

#include "feeds/ChannelFeedScreen.h"

namespace mirthly {

template <typename Cell>
std::shared_ptr<Cell> makeFeedRow() {
  if constexpr (requires {
                  {
                    Cell::create(kit::TableViewCellStyle::Default, std::string("cell"))
                    } -> std::convertible_to<std::shared_ptr<Cell>>;
                }) {
    return Cell::create(kit::TableViewCellStyle::Default, "cell");
  } else {
    return std::make_shared<Cell>(kit::TableViewCellStyle::Default, "cell");
  }
}

template <typename Cell>
ChannelFeedScreen::RowClass feedRowClass(
    std::function<void(Cell&, ChannelFeedScreen&)> setDelegate = {}) {
  ChannelFeedScreen::RowClass rows;
  rows.registerWith = [](kit::TableView& table) { table.registerClass<Cell>("cell"); };
  rows.make = []() -> std::shared_ptr<kit::TableViewCell> { return makeFeedRow<Cell>(); };
  // Only the screen makes "cell" rows of its table, but a row of another class is left alone
  // rather than misread.
  rows.setItem = [](kit::TableViewCell& cell, const kit::Record& record) {
    if (auto* row = dynamic_cast<Cell*>(&cell)) row->setItem(record);
  };
  rows.item = [](kit::TableViewCell& cell) -> kit::Record {
    auto* row = dynamic_cast<Cell*>(&cell);
    return row ? row->item() : nullptr;
  };
  if (setDelegate) {
    rows.setDelegate = [setDelegate](kit::TableViewCell& cell, ChannelFeedScreen& screen) {
      if (auto* row = dynamic_cast<Cell*>(&cell)) setDelegate(*row, screen);
    };
  }
  rows.startHeights = [](kit::RowHeights& heights, double width) {
    heights.startWithCellClass<Cell>(width);
  };
  return rows;
}

}  // namespace mirthly
