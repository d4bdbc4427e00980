#pragma once
// A vertically scrolling list of rows in sections (plain style): a table header view, then per
// section a header, the rows and a footer, then a table footer view. Section headers float at
// the top while their section is in view.
//
// Row heights are read from the delegate as they are needed and kept by RowOffsets, so rows are
// laid out from the content offset by binary search: only the rows in view have cells, whatever
// the number of rows. Cells that leave the view go to a reuse pool by identifier. A reload asks
// the heights of the first kRowsMeasuredAtReload rows; the others are asked when they come into
// view or when anything asks where they are.

#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/ui/CellReusePool.h"
#include "kit/ui/IndexPath.h"
#include "kit/ui/RowOffsets.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TableViewCell.h"

namespace kit {

class TableView;

class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual long numberOfRowsInSection(TableView& tableView, long section) = 0;
  virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView,
                                                               const IndexPath& indexPath) = 0;
  virtual long numberOfSectionsInTableView(TableView& /*tableView*/) { return 1; }
};

// Optional operations. Those returning bool report whether they answered (false: the table uses
// its default: rowHeight for rows, no header or footer).
class TableViewDelegate : public ScrollViewDelegate {
 public:
  virtual bool heightForRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/,
                                       double& /*height*/) {
    return false;
  }
  virtual std::shared_ptr<View> viewForHeaderInSection(TableView& /*tableView*/, long /*section*/) {
    return nullptr;
  }
  virtual bool heightForHeaderInSection(TableView& /*tableView*/, long /*section*/,
                                        double& /*height*/) {
    return false;
  }
  virtual std::shared_ptr<View> viewForFooterInSection(TableView& /*tableView*/, long /*section*/) {
    return nullptr;
  }
  virtual bool heightForFooterInSection(TableView& /*tableView*/, long /*section*/,
                                        double& /*height*/) {
    return false;
  }
  virtual void willDisplayCell(TableView& /*tableView*/, TableViewCell& /*cell*/,
                               const IndexPath& /*indexPath*/) {}
  virtual void didSelectRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) {}
};

enum class TableViewCellSeparatorStyle { None, SingleLine };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewRowAnimation { None, Fade, Right, Left, Top, Bottom, Middle, Automatic };

class TableView : public ScrollView {
 public:
  using CellFactory = std::function<std::shared_ptr<TableViewCell>(const std::string& identifier)>;

  explicit TableView(const Rect& frame = {});
  ~TableView() override;
  static std::shared_ptr<TableView> create(const Rect& frame = {});

  std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
  std::shared_ptr<TableViewDelegate> tableDelegate() const { return tableDelegate_.lock(); }
  // Also the scroll view's delegate.
  void setDelegate(std::weak_ptr<TableViewDelegate> delegate);

  // --- Cells ---
  // Cells made by `factory` serve dequeueReusableCellWithIdentifier for `identifier`.
  void registerClass(const std::string& identifier, CellFactory factory);
  // A cell class: made with T::create(style, identifier) when T has one, else with
  // std::make_shared<T>(style, identifier).
  template <typename T>
  void registerClass(const std::string& identifier) {
    registerClass(identifier, [](const std::string& id) -> std::shared_ptr<TableViewCell> {
      // An inherited create() would make the base class: only T's own counts.
      if constexpr (requires {
                      {
                        T::create(TableViewCellStyle::Default, id)
                        } -> std::convertible_to<std::shared_ptr<T>>;
                    }) {
        return T::create(TableViewCellStyle::Default, id);
      } else {
        return std::make_shared<T>(TableViewCellStyle::Default, id);
      }
    });
  }
  // A free cell with this identifier (after its prepareForReuse), or a new one of the class
  // registered for it; null when neither exists.
  std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);

  // --- Data ---
  // Asks the data source and delegate again for everything; visible cells return to the pool.
  void reloadData();
  // Asks again for the heights and cells of these rows only.
  void reloadRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths,
                              TableViewRowAnimation animation = TableViewRowAnimation::None);
  long numberOfSections() const { return offsets_.sectionCount(); }
  long numberOfRowsInSection(long section) const;
  // Increments at each reload (reloadData or reloaded rows), for caches kept beside the table.
  std::uint64_t reloadGeneration() const { return reloadGeneration_; }
  // Rows whose heights a reload asks at once (the others are asked as they are needed).
  static constexpr long kRowsMeasuredAtReload = 1000;

  // --- Geometry and visible rows ---
  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double height) { rowHeight_ = height; }
  Rect rectForRowAtIndexPath(const IndexPath& indexPath);
  Rect rectForSection(long section);
  // The row at a point in the table's (content) coordinates.
  std::optional<IndexPath> indexPathForRowAtPoint(Point point);
  std::optional<IndexPath> indexPathForCell(const TableViewCell& cell);
  // The visible cell of a row, or null when the row is not in view.
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& indexPath);
  // Top to bottom.
  std::vector<std::shared_ptr<TableViewCell>> visibleCells();
  std::vector<IndexPath> indexPathsForVisibleRows();
  void scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position,
                              bool animated);

  // --- Header and footer views of the whole table (measured when assigned) ---
  std::shared_ptr<View> tableHeaderView() const { return tableHeaderView_; }
  void setTableHeaderView(std::shared_ptr<View> view);
  std::shared_ptr<View> tableFooterView() const { return tableFooterView_; }
  void setTableFooterView(std::shared_ptr<View> view);
  // The header or footer view of a section while it is in view.
  std::shared_ptr<View> headerViewForSection(long section);
  std::shared_ptr<View> footerViewForSection(long section);

  // --- Separators ---
  TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(TableViewCellSeparatorStyle style);
  EdgeInsets separatorInset() const { return separatorInset_; }
  void setSeparatorInset(const EdgeInsets& insets);
  Color separatorColor() const { return separatorColor_; }
  void setSeparatorColor(Color color);

  // --- Selection ---
  std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
  void selectRowAtIndexPath(const IndexPath& indexPath, bool animated,
                            TableViewScrollPosition position);
  void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);

  void layoutSubviews() override;
  void touchesBegan(const TouchSet& touches) override;
  void touchesMoved(const TouchSet& touches) override;
  void touchesEnded(const TouchSet& touches) override;
  void touchesCancelled(const TouchSet& touches) override;

 protected:
  void boundsSizeDidChange(Size oldSize) override;

 private:
  void rebuildSections();
  double askRowHeight(const IndexPath& indexPath);
  RowOffsets::HeightOf heightOf();
  void updateContentSize();
  // Puts the cells, headers and footers of the visible area in place.
  void layoutRows();
  void layoutHeaderFooterViews();
  void placeSectionHeaders(long first, long last);
  void recycle(const std::shared_ptr<TableViewCell>& cell);
  void configureSeparator(TableViewCell& cell);
  bool isValid(const IndexPath& indexPath) const;
  // The offsets' measuring, with the content size kept up to date.
  RowOffsets::Measured measureRowsBefore(long section, long end);
  // -1 when the table was reloaded meanwhile.
  long firstRowEndingBelow(long section, double y);
  // Brings the row layout up to date before answering questions about visible rows.
  void ensureRowsLaidOut();

  std::weak_ptr<TableViewDataSource> dataSource_;
  std::weak_ptr<TableViewDelegate> tableDelegate_;
  std::map<std::string, CellFactory> factories_;
  CellReusePool<TableViewCell> reusePool_;
  std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
  std::map<long, std::shared_ptr<View>> visibleHeaders_;
  std::map<long, std::shared_ptr<View>> visibleFooters_;
  RowOffsets offsets_;
  std::shared_ptr<View> tableHeaderView_;
  std::shared_ptr<View> tableFooterView_;
  double rowHeight_ = 44;
  TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
  EdgeInsets separatorInset_{0, 15, 0, 0};
  Color separatorColor_ = Color::fromRGB(200, 199, 204);
  std::optional<IndexPath> selected_;
  std::optional<IndexPath> touchedRow_;
  std::uint64_t reloadGeneration_ = 0;
  bool loaded_ = false;
  bool rowsDirty_ = true;
  bool layingOut_ = false;
};

using TableViewPtr = std::shared_ptr<TableView>;

}  // namespace kit
