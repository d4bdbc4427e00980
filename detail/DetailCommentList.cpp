/*
 * Acts as the table's delegate and data source for the comment section, and as the delegate of
 * each row and of each menu it opens. When `comments_` is null, the table shows no rows and a
 * header of height 0. A reply tap reports the comment's IDs through `onReplyTarget` and opens a
 * `CommentMenuView`. The menu's choices and closing go out through `onReplyChosen`,
 * `onReportChosen` and `onMenuClosed`. A like tap updates `comments_` locally, sends the request
 * and reloads the row.
 */
#include "detail/DetailCommentList.h"

#include <nlohmann/json.hpp>

#include "common/Count.h"
#include "common/MirthlyRequest.h"
#include "common/ScreenMetrics.h"
#include "kit/layout/RowHeights.h"
#include "kit/ui/Application.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NamedImage.h"
#include "kit/ui/Window.h"

namespace mirthly {

std::shared_ptr<DetailCommentList> DetailCommentList::create(
    const std::shared_ptr<kit::TableView>& table) {
  auto list = std::make_shared<DetailCommentList>(table);
  // Registering `CommentTableViewCell` under "cell" is what makes the `static_pointer_cast` in
  // `cellForRowAtIndexPath` valid.
  table->registerClass<CommentTableViewCell>("cell");
  // The table receives only weak references to the list, so whoever calls `create()` has to keep
  // the returned pointer.
  table->setDelegate(std::weak_ptr<kit::TableViewDelegate>(list));
  table->setDataSource(std::weak_ptr<kit::TableViewDataSource>(list));
  return list;
}

DetailCommentList::DetailCommentList(std::weak_ptr<kit::TableView> table)
    : table_(std::move(table)) {}

// --- Rows ---

long DetailCommentList::numberOfRowsInSection(kit::TableView& tableView, long) {
  // Height measurement is restarted with the row class at screen width each time the rows are
  // counted.
  kit::RowHeights::of(tableView).startWithCellClass<CommentTableViewCell>(ScreenMetrics::width());
  return comments_ ? static_cast<long>(comments_->size()) : 0;
}

std::shared_ptr<kit::TableViewCell> DetailCommentList::cellForRowAtIndexPath(
    kit::TableView& tableView, const kit::IndexPath& indexPath) {
  auto cell = std::static_pointer_cast<CommentTableViewCell>(
      tableView.dequeueReusableCellWithIdentifier("cell"));
  cell->setBackgroundColor(kit::Color::white());
  const size_t row = static_cast<size_t>(indexPath.row);
  if (comments_ && row < comments_->size()) cell->setItem(kit::mutableCopy((*comments_)[row]));
  cell->setDelegate(std::weak_ptr<CommentTableViewCellDelegate>(shared_from_this()));
  // The tag holds the row index; `isUp()` uses it to find the matching entry in `comments_`.
  cell->setTag(static_cast<int>(indexPath.row));
  cell->setSelectionStyle(kit::TableViewCellSelectionStyle::None);
  return cell;
}

bool DetailCommentList::heightForRowAtIndexPath(kit::TableView& tableView,
                                                const kit::IndexPath& indexPath, double& height) {
  const size_t row = static_cast<size_t>(indexPath.row);
  if (!comments_ || row >= comments_->size()) return false;
  // A row outside `comments_` returns false so the table keeps its default height; otherwise
  // `RowHeights` measures the row with the record passed under "item".
  height = kit::RowHeights::of(tableView).heightForRow(indexPath, (*comments_)[row], "item");
  return true;
}

bool DetailCommentList::heightForHeaderInSection(kit::TableView&, long, double& height) {
  // 50 matches the header view below, whose two 1-high lines sit at y = 0 and y = 49.
  height = comments_ ? 50 : 0;
  return true;
}

std::shared_ptr<kit::View> DetailCommentList::viewForHeaderInSection(kit::TableView&, long) {
  const double W = ScreenMetrics::width();
  auto header = kit::View::create({0, 0, W, 50});
  header->setBackgroundColor(kit::Color::white());
  for (double y : {0.0, 49.0}) {
    auto line = kit::View::create({0, y, W, 1});
    line->setBackgroundColor(kit::Color::fromRGB(232, 232, 232));
    header->addSubview(line);
  }
  auto mark = kit::ImageView::create({15, 14, 6, 22});
  mark->setImage(kit::namedImage("title"));
  header->addSubview(mark);
  auto label = kit::Label::create({27, 15, 40, 20});
  label->setText("评论");
  label->setFont(kit::Font::systemFont(17));
  label->setTextColor(kit::Color::fromRGB(51, 51, 51));
  label->setTextAlignment(kit::TextAlignment::Center);
  header->addSubview(label);
  return header;
}

void DetailCommentList::scrollViewWillBeginDragging(kit::ScrollView&) {
  // Starting a drag ends editing in the key window, which closes the keyboard.
  if (auto window = kit::Application::shared().keyWindow()) window->endEditing(true);
}

// --- Replying ---

void DetailCommentList::reply(CommentTableViewCell& cell) {
  auto table = table_.lock();
  if (!table) return;
  const kit::Record& item = cell.item();
  if (onReplyTarget) {
    onReplyTarget(kit::describe(item, "Comm_InfoID"), kit::describe(item, "Comm_ID"));
  }
  // The menu opens beside the row, in the screen's coordinates under the bars.
  std::shared_ptr<kit::View> screen = table->superview();
  const kit::Rect frame = table->convertRectTo(cell.frame(), screen.get());
  // The panel's right edge is kept 15 from the screen edge: with W = 375, x = 375 − 128.5 − 15 =
  // 231.5. The y value is the row's top in the screen view plus `ScreenMetrics::kBarsHeight` plus
  // 30.
  auto menu = CommentMenuView::create({ScreenMetrics::width() - CommentMenuView::kPanelWidth - 15,
                                       frame.y() + ScreenMetrics::kBarsHeight + 30});
  menu->setDelegate(std::weak_ptr<CommentMenuViewDelagate>(shared_from_this()));
  menu->showInWindow(screen);
}

void DetailCommentList::replyCommment() {
  if (onReplyChosen) onReplyChosen();
}

void DetailCommentList::reportCommment() {
  if (onReportChosen) onReportChosen();
}

void DetailCommentList::commentMenuDidClose(bool replied) {
  if (onMenuClosed) onMenuClosed(replied);
}

// --- Comment likes ---

void DetailCommentList::isUp(CommentTableViewCell& cell) {
  auto table = table_.lock();
  const int tag = cell.tag();
  // A pull-down may have replaced the list with a shorter one while the row was on screen.
  if (!table || !comments_ || tag < 0 || static_cast<size_t>(tag) >= comments_->size()) return;
  kit::Record updated = kit::mutableCopy(cell.item());
  // The like state is read from the cell's record. The count is stepped from the list's entry, by
  // −1 when it was liked and +1 otherwise, and `propIsUp` is flipped.
  const bool liked = kit::boolValue(cell.item(), "propIsUp");
  (*updated)["Comm_UpCount"] =
      Count::stepped((*comments_)[static_cast<size_t>(tag)], "Comm_UpCount", liked ? -1 : +1);
  (*updated)["propIsUp"] = liked ? 0 : 1;
  (*comments_)[static_cast<size_t>(tag)] = updated;
  // Goes out even when the member leaves the screen at once.
  MirthlyRequest("/Info/CommentUp")
      .setForm({{"id", kit::describe(cell.item(), "Comm_ID")}})
      .sendWrite({}, {});
  // Only this row is reloaded, so `cellForRowAtIndexPath` hands it the updated record from
  // `comments_`.
  table->reloadRowsAtIndexPaths({kit::IndexPath::indexPathForRow(tag, 0)},
                                kit::TableViewRowAnimation::None);
}

}  // namespace mirthly
