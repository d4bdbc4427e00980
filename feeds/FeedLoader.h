#pragma once
// How one list screen fills its list, without a view: the refresh and its merge by id, pages
// (by excluded ids, by tag or by number), the list cache file, the time of the last refresh and
// the server's count of items new since then. What each answer brought goes to the screen
// through the loader's callbacks, which draw it; the loader never touches a view.
//
// A refresh merges the answer by id (at the top, or at the end on the tag page), writes the list
// cache file and, after the screen has drawn it, stores the time of the refresh. A page appends
// the records not held yet; one page request is in flight at a time. List answers are used
// whatever their "Status" (a missing "List" is an empty one). A failed refresh or page (any code,
// no answer object) changes nothing here.
//
// Requests out end with the loader, and their handlers do not run after it.

#include <functional>
#include <string>

#include "feeds/FeedList.h"
#include "feeds/FeedScreenConfig.h"
#include "kit/net/RequestBag.h"

namespace mirthly {

class ApiReply;

class FeedLoader {
 public:
  // What an answered refresh brought.
  struct Refresh {
    int newItems = 0;
    // The list was empty before it.
    bool firstLoad = false;
    // A refresh had been answered before (its time was stored).
    bool keyExisted = false;
    // The server's count of new items as it stood when the refresh was asked for.
    int countAtSend = 0;
  };
  // What an answered page brought.
  struct Page {
    int added = 0;
    bool firstLoad = false;
    // The page was asked for by the records held, not by its number.
    bool byExcludedIds = false;
    // A numbered page came back empty: the list has no more.
    bool endOfList = false;
  };
  struct Callbacks {
    std::function<void(const Refresh&)> refreshed;
    std::function<void(int code)> refreshFailed;
    std::function<void(const Page&)> paged;
    std::function<void(int code)> pageFailed;
  };

  // `tagId` gives the tag page's id ("tagid" of its requests) when a request goes out.
  FeedLoader(const FeedScreenConfig& config, std::function<std::string()> tagId);
  FeedLoader(const FeedLoader&) = delete;
  FeedLoader& operator=(const FeedLoader&) = delete;

  void setCallbacks(Callbacks callbacks) { callbacks_ = std::move(callbacks); }

  void requestData();
  // Asks for the next page; false (and nothing sent) while one is on its way.
  bool loadMoreData();
  bool pageInFlight() const { return pageInFlight_; }
  // Asks how many items are new since the last refresh; the next refresh that shows the stored
  // count uses it.
  void getUpdateCount();
  // The stored count is shown once: it goes back to 0 unless an answer since the refresh was
  // asked for changed it. Returns `countAtSend`.
  int takeUpdateCount(int countAtSend);

  const FeedList& list() const { return list_; }
  // For the screen's changes of one record (a row flag, a toggled like, a counted share).
  FeedList& list() { return list_; }
  int pageIndex() const { return pageIndex_; }
  int homeUpdateCount() const { return homeUpdateCount_; }

 private:
  void refreshAnswered(const ApiReply& reply, int countAtSend);
  void pageAnswered(const ApiReply& reply, bool byExcludedIds);
  void writeListCache();

  FeedScreenConfig config_;
  std::function<std::string()> tagId_;
  Callbacks callbacks_;
  FeedList list_;
  int pageIndex_;
  int homeUpdateCount_ = 0;
  bool pageInFlight_ = false;
  // Last, so it goes first: no handler runs into a loader half gone.
  kit::RequestBag requests_;
};

}  // namespace mirthly
