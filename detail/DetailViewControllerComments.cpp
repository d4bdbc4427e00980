// The detail screen's comments: paging and writing (the rows are DetailCommentList's).

#include "common/ScreenMetrics.h"
#include "detail/DetailViewController.h"
#include "kit/foundation/Weakly.h"

#include <nlohmann/json.hpp>

#include "common/ApiReply.h"
#include "common/MemberSession.h"
#include "common/MirthlyRequest.h"
#include "common/NetworkErrorTips.h"
#include "common/TableViewPullRefresh.h"
#include "kit/controls/Toast.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/layout/RowHeights.h"
#include "kit/ui/Screen.h"

namespace mirthly {

// --- Paging ---

void DetailViewController::loadMoreComment() {
  // Kept as the one page request: a detail answer that replaces the list drops it, so a page of
  // the old list never lands in the new one. Its handlers hold the screen weakly: the screen
  // holds the request, and a screen the member left goes with it.
  pageRequest_ =
      MirthlyRequest("/Info/GetCommentList")
          .withoutUserAgent()
          .setForm({{"id", _contentId}, {"type", _type}, {"pid", std::to_string(pageIndex_)}})
          .onEmptyAnswer(kit::weakly(this, [](DetailViewController& self) { self.pageFailed(0); }))
          .send(kit::weakly(this, [](DetailViewController& self,
                                     const ApiReply& reply) { self.pageAnswered(reply); }),
                kit::weakly(this, [](DetailViewController& self, const kit::HttpError& error) {
                  self.pageFailed(error.code);
                }));
}

void DetailViewController::pageAnswered(const ApiReply& reply) {
  if (!_commentArray) return;
  const kit::Json* list = reply.value("List");
  size_t added = 0;
  if (list && list->is_array()) {
    for (const auto& comment : *list) {
      if (!comment.is_object()) continue;
      _commentArray->push_back(kit::makeRecord(comment));
      ++added;
    }
  }
  if (added == 0) {
    TableViewPullRefresh::stopLoadMoreWith(*_tableView, kAllCommentsShown);
    return;
  }
  _tableView->reloadData();
  ++pageIndex_;
}

void DetailViewController::pageFailed(int code) {
  TableViewPullRefresh::stopLoadMoreWith(*_tableView, NetworkErrorTips::textForCode(code));
}

// --- Writing ---

void DetailViewController::comment() { inputBar_->popUp(); }

void DetailViewController::defaultComment() {
  if (commentId == "0") infoId = _contentId;
}

void DetailViewController::commentWithContent(const std::string& content) {
  if (!MemberSession::isLoggedIn()) {
    showLoginViewController();
    return;
  }
  if (commentId == "0") infoId = _contentId;
  // The server's "Info" shows also when the member has left the screen meanwhile; the comment
  // bar is cleared only while the screen exists.
  std::weak_ptr<DetailViewController> weak = self();
  MirthlyRequest("/Info/Comment")
      .setForm(
          {{"infoid", infoId}, {"infotype", _type}, {"comment", content}, {"commid", commentId}})
      .sendWrite(
          [weak](const ApiReply& reply) {
            kit::Toast::show(reply.isSuccess() ? "" : kWarningImage, reply.info());
            if (auto screen = weak.lock()) screen->commentAnswered(reply);
          },
          [](const kit::HttpError&) { kit::Toast::show(kWarningImage, kCommentFailed); });
}

void DetailViewController::commentAnswered(const ApiReply& reply) {
  if (!reply.isSuccess()) return;
  inputBar_->textView()->setText("");
  // The reply is made; the next comment is on the item again. A refused one keeps its target
  // for the member's next try.
  commentId = "0";
}

void DetailViewController::scrollToFirstCell() {
  if (_commentArray && !_commentArray->empty()) {
    _tableView->scrollToRowAtIndexPath(kit::IndexPath::indexPathForRow(0, 0),
                                       kit::TableViewScrollPosition::Top, true);
  }
}

}  // namespace mirthly
