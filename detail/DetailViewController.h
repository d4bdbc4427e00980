#pragma once
// The screen of one item of any ContentType with its comments: the item header (author or
// title, time, text, media, tags, action buttons, banner), the paged comment list, the comment
// bar and the comment menu. Every appearance pulls the item and its first comment page again.
//
// Loading: a detail answer without "Detail" or without the item's record is a failure like a
// failed request: header, record and comments stay, and the pull-down ends with the error text
// (or none). A comment page belongs to the list it was asked for: a page that arrives after a
// pull-down replaced the list is dropped. Every detail and comment-page failure ends the
// pull-down or the footer.
//
// The article body shows in the header's web view with its scripts off and no file access; only
// http(s) links open (in the header itself), and the header grows to the page's height once it
// has loaded. The body is also kept in Caches under a decimal article id, and under no other.
//
// Replies: the comment menu sets the reply target; a menu left without "评论" and a comment
// sent return the target to the item itself.
//
// Likes and dislikes toggle at once and are told to the opening list by row; a share is counted
// only after it succeeded, and the list hears of it when the server counted it. Actions that need
// a member show the login card and send nothing; the sign-in flow (CardSignIn) runs the
// sign-in and the screen tells the others when it is done. The barrage runs only while this screen
// lives.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "account/CardSignIn.h"
#include "account/PavoPopupViewController.h"
#include "common/ContentKind.h"
#include "common/DetailViewControllerDelegate.h"
#include "common/GlimPhotoBrowserDelegate.h"
#include "common/ShareSession.h"
#include "detail/CellularWarning.h"
#include "detail/CommentInputBar.h"
#include "detail/CommentMenuView.h"
#include "detail/CommentTableViewCell.h"
#include "detail/DetailCommentList.h"
#include "detail/DetailHeader.h"
#include "detail/KeelBarrageView.h"
#include "detail/ZoltMenu.h"
#include "kit/foundation/DelayedCall.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Values.h"
#include "kit/media/ImageDownloader.h"
#include "kit/net/RequestBag.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"
#include "kit/web/WebViewDelegate.h"

namespace mirthly {

class ApiReply;

class DetailViewController : public kit::ViewController,
                             public CommentInputBarDelegate,
                             public GlimPhotoBrowserDelegate,
                             public ZoltMenuDelegate,
                             public kit::WebViewDelegate {
 public:
  static constexpr const char* kTitle = "内容详情";
  static constexpr const char* kLoaded = "加载完成";
  static constexpr const char* kAllCommentsShown = "已显示全部评论";
  static constexpr const char* kNoComments = "还没有人评论哦";
  static constexpr const char* kCommentFailed = "评论失败";
  static constexpr const char* kWarningImage = "picker_alert_sigh";
  static constexpr double kPullDelay = 0.1;

  // The tags of the screen's own parts, so that they are found through the view tree by
  // kit::View::viewWithTag; the header's parts have theirs in DetailHeader and DetailActionBar.
  enum Part : int {
    kCommentTable = 0x4440,
    kInputBar,
    kBarrage,
  };

  // `contentId` as the server sent it for the item, `type` its ContentType, `index` the row it
  // is reported back with.
  static std::shared_ptr<DetailViewController> create(std::string contentId, std::string type,
                                                      int index);
  DetailViewController(std::string contentId, std::string type, int index);
  ~DetailViewController() override;

  void setDelegate(std::weak_ptr<DetailViewControllerDelegate> delegate) {
    _delegate = std::move(delegate);
  }
  std::shared_ptr<DetailViewControllerDelegate> delegate() const { return _delegate.lock(); }
  const std::string& contentId() const { return _contentId; }
  const std::string& type() const { return _type; }
  int index() const { return _index; }

  // --- Frame ---
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void initnavigationBar();
  void createTableView();
  void initInputBar();
  void addrefreshControl();
  std::shared_ptr<kit::View> tableViewFooter();
  void back();

  // --- Actions handled with likes, shares, reports and the barrage ---
  static constexpr const char* kReportFailed = "举报失败";
  void more();
  void up();
  void down();
  // Opens the share sheet; nothing before the item's record arrived (there is nothing to share).
  void share() override;
  void showReportMenu();
  void reportWithReportType(const std::string& rid);
  void showBarrageView();
  void barrageOpenOrShut(bool open) override;
  // Signed-out actions ask the member to sign in.
  void showLoginViewController();
  // The card on show (null when none was shown yet); its delegate is the sign-in flow.
  const std::shared_ptr<PavoPopupViewController>& card() const;

  // --- Content and header ---
  void requestData();
  void setImageShareData(const std::string& address);
  void taptag(int index);
  void didtap();
  void showTipsView();
  const kit::Record& messagedict() const { return _messagedict; }
  const std::optional<std::string>& shareImageData() const { return _shareImageData; }
  // kit::WebViewDelegate, for the article's page: the screen's own load and http(s) links only;
  // a finished page sizes the header.
  bool shouldStartLoadWithRequest(kit::WebView& webView, const kit::URLRequest& request,
                                  kit::WebViewNavigationType navigationType) override;
  void didFinishLoad(kit::WebView& webView) override;

  // --- Comments ---
  void loadMoreComment();
  void comment();
  int pageIndex() const { return pageIndex_; }
  // The comments shown; null before the first detail answer.
  const std::shared_ptr<std::vector<kit::Record>>& commentArray() const { return _commentArray; }

  // CommentInputBarDelegate
  void commentWithContent(const std::string& content) override;
  void didShare() override;
  void defaultComment() override;
  void scrollToFirstCell() override;
  // GlimPhotoBrowserDelegate
  kit::ImagePtr placeholderImageForIndex(GlimPhotoBrowser* browser, long index) override;
  std::optional<std::string> highQualityImageURLForIndex(GlimPhotoBrowser* browser,
                                                         long index) override;
  kit::Json setShareData() override;
  kit::Json setShareCount() override;

 private:
  // The header, made anew for every detail answer; null before the first.
  std::shared_ptr<DetailHeader> header_;

  void detailAnswered(const ApiReply& reply);
  void detailFailed(int code);
  void pageAnswered(const ApiReply& reply);
  void pageFailed(int code);
  void commentAnswered(const ApiReply& reply);
  void toggleLike(bool like);
  void shareCounted();
  // The sign-in flow, made on first use: it holds the cards this screen shows.
  CardSignIn& signIn();
  std::shared_ptr<DetailHeader> makeHeader();
  void loadArticle(const std::string& html, const std::string& fileName);
  // Sizes the header to the bottom of its banner and installs it again.
  void resizeHeader();
  std::shared_ptr<DetailViewController> self();

  std::string _contentId;
  std::string _type;
  // The kind `_type` names (null for a code that names none), and the kind the screen shows the
  // item as: the same, or a video.
  const ContentKind* kind_;
  const ContentKind* shown_;
  int _index;
  std::weak_ptr<DetailViewControllerDelegate> _delegate;

  std::shared_ptr<kit::TableView> _tableView;
  // The table's rows: the comments, their bar and their reply menus.
  std::shared_ptr<DetailCommentList> commentList_;
  std::shared_ptr<CommentInputBar> inputBar_;
  CellularWarning cellularWarning_;
  kit::DelayedCall pullDown_;

  kit::Record _messagedict;
  // Shared so that whatever shows the comments with this screen sees later pages too.
  std::shared_ptr<std::vector<kit::Record>> _commentArray;
  int pageIndex_ = 2;
  std::string infoId;
  std::string commentId = "0";
  std::string reportId;
  std::optional<std::string> _shareImageData;
  // True only while the screen itself loads the article body, so that load is the one
  // navigation to a non-web address the page may make.
  bool loadingArticle_ = false;

  std::shared_ptr<KeelBarrageView> barrageView_;
  std::shared_ptr<CardSignIn> signIn_;
  std::shared_ptr<ShareSession> share_;

  kit::RequestBag requests_;
  kit::ScopedRequest detailRequest_;
  kit::ScopedRequest pageRequest_;
  std::shared_ptr<kit::ImageDownloadTask> shareImageTask_;
};

}  // namespace mirthly
