#pragma once
// The one design of the six list screens (the five channel tabs and the tag page): a table of
// content rows fed from one list endpoint, refreshed by a pull or by the root screen, paged at
// its end, with a banner riding on every fifth row. A FeedScreenConfig tells the screens apart;
// the row class comes as a RowClass, so each screen's cells stay its own.
//
// Loading is the FeedLoader's; the screen draws what each answer brought: the header closes with
// the count text of its screen and flag, the footer with "暂无更多内容" where the list ends, and a
// failed refresh or page closes the header or footer with the network error text. The row
// prefetch asks once per list length.
//
// Likes, dislikes and share counts change the server: they run to their end when the screen goes
// (a tag page popped at once), and their answers then find no screen to update.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "common/DetailViewControllerDelegate.h"
#include "common/ShareSession.h"
#include "feeds/FeedLikes.h"
#include "feeds/FeedList.h"
#include "feeds/FeedLoader.h"
#include "feeds/FeedScreenConfig.h"
#include "kit/controls/AdBannerView.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Values.h"
#include "kit/layout/RowHeights.h"
#include "kit/net/RequestBag.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

namespace kit {
struct HttpError;
}

namespace mirthly {

class ApiReply;

class ChannelFeedScreen : public kit::ViewController,
                          public kit::TableViewDataSource,
                          public kit::TableViewDelegate,
                          public DetailViewControllerDelegate {
 public:
  // How a screen makes, fills and measures its rows.
  struct RowClass {
    // Registers the class for "cell" (screens whose table always supplies a cell).
    std::function<void(kit::TableView&)> registerWith;
    std::function<std::shared_ptr<kit::TableViewCell>()> make;
    std::function<void(kit::TableViewCell&, const kit::Record&)> setItem;
    std::function<kit::Record(kit::TableViewCell&)> item;
    // Makes the screen the row's delegate; empty for rows without one.
    std::function<void(kit::TableViewCell&, ChannelFeedScreen&)> setDelegate;
    // The layout helper's start call with the class and the content width.
    std::function<void(kit::RowHeights&, double)> startHeights;
  };

  ChannelFeedScreen(const FeedScreenConfig& config, RowClass rows);
  ~ChannelFeedScreen() override;

  const FeedScreenConfig& config() const { return config_; }

  // --- Frame ---
  void viewDidLoad() override;
  void inittableView();
  // Attaches the refresh component and hands it a loading block that holds the screen weakly.
  void addrefreshControl();
  // The tabs: takes the one shared banner view and parks it right of the visible area.
  virtual void initAdView();
  const std::shared_ptr<kit::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<kit::AdBannerView>& sharedAdView() const { return sharedAdView_; }

  // --- Loading ---
  void requestData();
  void loadMoreData();
  // Asks how many items are new since the last refresh; the next refresh that shows the stored
  // count uses it.
  void getUpdateCount();
  bool isFinishLoad() const { return isFinishLoad_; }
  void setIsFinishLoad(bool finished) { isFinishLoad_ = finished; }
  bool isTapRefresh() const { return isTapRefresh_; }
  void setIsTapRefresh(bool tap) { isTapRefresh_ = tap; }
  const FeedList& dataArray() const { return loader_.list(); }
  int pageIndex() const { return loader_.pageIndex(); }
  int homeUpdateCount() const { return loader_.homeUpdateCount(); }
  void didReceiveMemoryWarning() override;

  // --- Table ---
  long numberOfRowsInSection(kit::TableView& tableView, long section) override;
  std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(
      kit::TableView& tableView, const kit::IndexPath& indexPath) override;
  bool heightForRowAtIndexPath(kit::TableView& tableView, const kit::IndexPath& indexPath,
                               double& height) override;
  void willDisplayCell(kit::TableView& tableView, kit::TableViewCell& cell,
                       const kit::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(kit::TableView& tableView, const kit::IndexPath& indexPath) override;
  // Lays the banner over the band that the lowest visible banner row leaves free.
  void scrollViewDidScroll(kit::ScrollView& scrollView) override;

  // --- Row callbacks (the screens' cell-delegate protocols forward here) ---
  void commentRow(kit::TableViewCell& cell);
  void playVideoRow(kit::TableViewCell& cell);
  // A `TagRecord`: "Tag_ID" and "Tag_Key".
  void enterTagPage(const kit::Json& tagRecord);
  // Reloads every visible row but the one whose tag is `index`, so animated pictures stand still.
  void reloadCellAtIndex(long index);
  // A row's like or dislike: toggles the list record and the row's own record together and
  // sends one "/Info/Like" or "/Info/Bad".
  void likeRow(kit::TableViewCell& cell);
  void dislikeRow(kit::TableViewCell& cell);
  // Opens the share sheet for the row and counts the share at once; the server's "y" adds one to
  // the row's share count unless the row's record was already marked shared.
  void shareRow(kit::TableViewCell& cell);
  // The detail screen's reports: the record it was opened with is found by its id (an index
  // that now names another item, or none, changes nothing); no request is sent.
  void didUp(int index) override;
  void didDown(int index) override;
  void didShare(int index) override;

 protected:
  // The tag page's id ("tagid" of its requests); "" for the tabs.
  virtual std::string tagId() const { return {}; }
  // Opens the detail screen of a record shown at `index`.
  void openDetail(const kit::Record& record, long index);
  void setSharedAdView(std::shared_ptr<kit::AdBannerView> view) { sharedAdView_ = std::move(view); }

 private:
  void refreshed(const FeedLoader::Refresh& refresh);
  void refreshFailed(int code);
  void closeRefresh(const FeedLoader::Refresh& refresh);
  void paged(const FeedLoader::Page& page);
  void pageFailed(int code);
  static std::string countText(int n);
  static std::string plainCountText(int n);

  FeedScreenConfig config_;
  RowClass rows_;
  std::shared_ptr<kit::TableView> tableView_;
  std::shared_ptr<kit::AdBannerView> sharedAdView_;
  bool isFinishLoad_ = false;
  bool isTapRefresh_ = false;
  // The list length at which the row prefetch last asked for a page.
  std::optional<size_t> prefetchedAtCount_;

  // --- Likes and shares ---
  void toggleRow(kit::TableViewCell& cell, LikeAction action);
  void toggleFromDetail(int index, LikeAction action);
  // The row of the record with id `id`, trying `hint` first; -1 when the list holds none.
  long rowOf(long long id, long hint) const;
  void shareCounted(long long id);
  std::shared_ptr<ShareSession> share_;
  // The share domain requests; they end with the screen.
  kit::RequestBag actionRequests_;
  // The id of the record each detail screen was opened with, by the row index it carries.
  std::unordered_map<int, long long> detailIds_;

  // Last, so that it goes first: no answer reaches a screen half gone.
  FeedLoader loader_;
};

}  // namespace mirthly
