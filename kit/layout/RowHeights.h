#pragma once
// Row heights of a table computed from records: the table's start call names the cell class
// and the content width; each height query fills one measuring cell of that class with the
// record through a key path ("item" → the cell's setItem), lays it out with its LayoutRules and
// answers the bottom of the view the cell registered with autoHeight, plus its margin. Heights
// are kept per record (by identity) for the lifetime the table's data source chooses, and never
// past a change of the class or the width.

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include "kit/foundation/Values.h"
#include "kit/ui/IndexPath.h"
#include "kit/ui/TableViewCell.h"

namespace kit {

class TableView;

class RowHeights {
 public:
  using CellFactory = std::function<std::shared_ptr<TableViewCell>()>;
  using ItemSetter = std::function<void(TableViewCell& cell, const Record& model)>;

  // How long a record's height is kept.
  enum class Lifetime {
    // Until the table reloads: for records that may change in place.
    UntilReload,
    // As long as the record lives, across reloads: for a data source that replaces a record by a
    // new copy whenever what its row shows changes.
    WhileRecordLives,
  };

  explicit RowHeights(TableView& table);
  // The measurer kept with `table`, made on first use; it goes with the table.
  static RowHeights& of(TableView& table);

  // The start call. A class T made like the table makes cells (T::create(style, "cell") or
  // std::make_shared<T>(style, "cell")), filled through T::setItem(record) for "item".
  template <typename T>
  void startWithCellClass(double contentWidth) {
    startWithCellClass(
        std::type_index(typeid(T)),
        []() -> std::shared_ptr<TableViewCell> {
          if constexpr (requires {
                          {
                            T::create(TableViewCellStyle::Default, std::string("cell"))
                            } -> std::convertible_to<std::shared_ptr<T>>;
                        }) {
            return T::create(TableViewCellStyle::Default, "cell");
          } else {
            return std::make_shared<T>(TableViewCellStyle::Default, "cell");
          }
        },
        [](TableViewCell& cell, const Record& model) { static_cast<T&>(cell).setItem(model); },
        contentWidth);
  }
  void startWithCellClass(std::type_index cellClass, CellFactory factory, ItemSetter setItem,
                          double contentWidth);

  void setLifetime(Lifetime lifetime) { lifetime_ = lifetime; }

  // The height of the row that shows `model`; 0 without a start call or for an unknown key path.
  double heightForRow(const IndexPath& indexPath, const Record& model, std::string_view keyPath);

  // True while a measuring cell is being filled: what it starts must not reach the network.
  static bool isMeasuring();
  // The measuring cell of the current class (made on first use); for tests.
  std::shared_ptr<TableViewCell> measuringCell();
  // Cache entries the sweeps for dead records have looked at, in all; for tests.
  size_t sweptEntries() const { return sweptEntries_; }

 private:
  struct Cached {
    std::weak_ptr<Json> model;
    double height;
  };
  double measure(const Record& model);
  void dropCacheIfStale();

  TableView* table_;
  std::type_index cellClass_ = std::type_index(typeid(void));
  CellFactory factory_;
  ItemSetter setItem_;
  double contentWidth_ = 0;
  std::shared_ptr<TableViewCell> cell_;
  static constexpr size_t kFirstSweep = 4096;
  std::unordered_map<const Json*, Cached> cache_;
  size_t sweepAt_ = kFirstSweep;
  Lifetime lifetime_ = Lifetime::UntilReload;
  size_t sweptEntries_ = 0;
  std::uint64_t generation_ = 0;
};

}  // namespace kit
