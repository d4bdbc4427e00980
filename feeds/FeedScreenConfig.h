#pragma once
// What tells the six list screens apart: one value per screen, read by the one screen class
// (ChannelFeedScreen). Everything a screen does differently is a field here, so a table row of
// the design lives in one place.

#include <string>

#include "common/ContentKind.h"
#include "common/ScreenMetrics.h"

namespace mirthly {

// The screens in the order of the root screen's tabs, then the tag page.
enum class FeedKind { Recommend, Video, Image, Paragraph, Article, Tag };

// Which count a refresh closes with (see ChannelFeedScreen::closeRefresh).
enum class ClosingRule {
  // Tap: the stored server count; pull: what the refresh added.
  Recommend,
  // Tap: what the refresh added; pull: the stored server count once the feed was refreshed before.
  Channel,
  // Always what the refresh added; the header closes before the reload.
  Tag,
};

// How a screen asks for its list.
enum class RequestShape {
  // The records it holds are sent as "notinids"; past 99 records a page is asked for by number.
  ExcludedIds,
  // The tag page: its tag id with page number, page size and "notinids".
  Tag,
  // A page number in the address ("?pid=N").
  Paged,
};

// What a memory warning does after the standard handling.
enum class MemoryWarningAction { None, MemoryCacheOff, ClearDiskCache };

// The record keys a video row hands to the video page.
struct VideoKeys {
  // "ExColumn" for the mixed records: the address is its second part at "|".
  std::string url;
  bool urlIsExColumnPart = false;
  std::string description;
  std::string shareCount;
  std::string infoId;
  std::string image;
};

struct FeedScreenConfig {
  FeedKind kind = FeedKind::Recommend;
  // The one kind of a channel's records; null for the mixed lists, whose records each name theirs.
  const ContentKind* contentKind = nullptr;
  // The tab title; the tag page takes its tag's text instead.
  std::string title;

  // --- Loading ---
  std::string listPath;
  RequestShape requestShape = RequestShape::Paged;
  // The key whose integer value identifies a record.
  std::string idKey;
  // Mixed records: ids and types are kept for "notinids".
  bool keepsIdTypes = false;
  // A page's records have their ids and types kept too (else only a refresh's).
  bool pageRecordsIdTypes = false;
  // Where a refresh puts the records it did not hold: at the top (in reverse server order) or at
  // the end.
  bool refreshInsertsAtTop = true;
  ClosingRule closing = ClosingRule::Channel;
  // Remembers the time of the last answered refresh; "" for none.
  std::string updateTimeKey;
  // "type" of the update-count request; "" for none.
  std::string updateCountType;
  // The list cache file's name; "" for none.
  std::string cacheName;
  int firstPageIndex = 2;
  // Each page request switches the image loader's memory cache off for the rest of the run.
  bool pageTurnsMemoryCacheOff = true;
  MemoryWarningAction memoryWarning = MemoryWarningAction::None;

  // --- Frame and rows ---
  bool whiteBackground = false;
  // The table is the view's height less this.
  double tableHeightLess = ScreenMetrics::kBarsHeight + 40;
  // The row class is registered with the table for "cell".
  bool registersRowClass = false;
  // The row gets a copy of its record (else the list record itself).
  bool rowGetsCopy = true;
  // The next page is asked for when the row at count less this comes into view.
  int prefetchFromEnd = 4;
  // The content type the detail screen is opened with; "" takes the record's "type".
  std::string detailType;
  // The row callbacks that open other screens.
  bool opensComments = true;
  bool opensTags = true;
  bool playsVideo = false;
  VideoKeys videoKeys;
  // A share the detail screen reports fetches the share domain when none is stored.
  bool detailShareFetchesDomain = false;
  // The screen has a banner view of its own instead of the shared one.
  bool ownBanner = false;

  static const FeedScreenConfig& of(FeedKind kind);
};

}  // namespace mirthly
