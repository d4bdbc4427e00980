#pragma once
// The detail screen's comment list as a part of its own: the table's rows of the comments shown,
// the "评论" bar above them, their heights, the comment likes, and the menu a row's reply button
// opens. The screen owns the part, hands it the comments of each detail answer (and the pages
// that follow), and hears what the member chose in a row's menu through the callbacks.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "detail/CommentMenuView.h"
#include "detail/CommentTableViewCell.h"
#include "kit/foundation/Values.h"
#include "kit/net/RequestBag.h"
#include "kit/ui/TableView.h"

namespace mirthly {

class DetailCommentList : public kit::TableViewDataSource,
                          public kit::TableViewDelegate,
                          public CommentTableViewCellDelegate,
                          public CommentMenuViewDelagate,
                          public std::enable_shared_from_this<DetailCommentList> {
 public:
  using Comments = std::shared_ptr<std::vector<kit::Record>>;

  // Becomes `table`'s data source and delegate; holds the table weakly.
  static std::shared_ptr<DetailCommentList> create(const std::shared_ptr<kit::TableView>& table);
  explicit DetailCommentList(std::weak_ptr<kit::TableView> table);

  // A row's reply button: the comment's "Comm_InfoID" and "Comm_ID"; the menu opens after.
  std::function<void(const std::string& infoId, const std::string& commentId)> onReplyTarget;
  // The menu's "评论" and "举报".
  std::function<void()> onReplyChosen;
  std::function<void()> onReportChosen;
  // The menu closed; `replied` tells whether "评论" closed it.
  std::function<void(bool replied)> onMenuClosed;

  // The comments shown; null before the first detail answer (no "评论" bar).
  const Comments& comments() const { return comments_; }
  void setComments(Comments comments) { comments_ = std::move(comments); }

  // kit::TableViewDataSource / kit::TableViewDelegate
  long numberOfRowsInSection(kit::TableView& tableView, long section) override;
  std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(
      kit::TableView& tableView, const kit::IndexPath& indexPath) override;
  bool heightForRowAtIndexPath(kit::TableView& tableView, const kit::IndexPath& indexPath,
                               double& height) override;
  std::shared_ptr<kit::View> viewForHeaderInSection(kit::TableView& tableView,
                                                    long section) override;
  bool heightForHeaderInSection(kit::TableView& tableView, long section, double& height) override;
  void scrollViewWillBeginDragging(kit::ScrollView& scrollView) override;

  // CommentTableViewCellDelegate
  void reply(CommentTableViewCell& cell) override;
  void isUp(CommentTableViewCell& cell) override;
  // CommentMenuViewDelagate
  void reportCommment() override;
  void replyCommment() override;
  void commentMenuDidClose(bool replied) override;

 private:
  std::weak_ptr<kit::TableView> table_;
  Comments comments_;
};

}  // namespace mirthly
