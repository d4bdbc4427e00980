#pragma once
// The one design of the six list screens (the five channel tabs and the tag page): a table of
// content rows fed from one list endpoint, refreshed by a pull or by the root screen, paged at
// its end, with a banner riding on every fifth row. A FeedScreenConfig tells the screens apart;
// the row class comes as a RowClass, so each screen's cells stay its own.
//
// Loading: a refresh (requestData) merges the answer by id (at the top, or at the end on the tag
// page), writes the list cache file, closes the header with the count text and stores the time
// of the refresh; a page (loadMoreData) appends the records not held yet. One page request is in
// flight at a time, and the row prefetch asks once per list length. List answers are used
// whatever their "Status" (a missing "List" is an empty one). A failed refresh or page (any code,
// no answer object) closes the header or footer and changes nothing else.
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
  const FeedList& dataArray() const { return dataArray_; }
  int pageIndex() const { return pageIndex_; }
  int homeUpdateCount() const { return homeUpdateCount_; }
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
  struct RefreshRequest {
    int snapshot = 0;
  };
  void refreshAnswered(const ApiReply& reply, const RefreshRequest& request);
  void refreshFailed(int code);
  void closeRefresh(int newItems, const RefreshRequest& request, bool keyExisted);
  void pageAnswered(const ApiReply& reply, bool byExcludedIds);
  void pageFailed(int code);
  void writeListCache();
  static std::string countText(int n);
  static std::string plainCountText(int n);

  FeedScreenConfig config_;
  RowClass rows_;
  std::shared_ptr<kit::TableView> tableView_;
  std::shared_ptr<kit::AdBannerView> sharedAdView_;
  FeedList dataArray_;
  int pageIndex_;
  int homeUpdateCount_ = 0;
  bool isFinishLoad_ = false;
  bool isTapRefresh_ = false;
  bool pageInFlight_ = false;
  // The list length at which the row prefetch last asked for a page.
  std::optional<size_t> prefetchedAtCount_;
  // The list, page and count requests out; they end with the screen.
  kit::RequestBag requests_;
  // Row heights by record: a record keeps its identity while its row flag stays, so a reload
  // after a page measures only the rows it brought.
  struct Height {
    std::weak_ptr<kit::Json> record;
    double height;
  };
  std::unordered_map<const kit::Json*, Height> heights_;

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
};

}  // namespace mirthly
