/*
 * Builds the value for each of the six screens once and hands them out by kind. The channel
 * screens start from `channel()` and override a few fields. The two mixed screens (recommend and
 * tag) set their fields one by one. Any field not set keeps the default from FeedScreenConfig.h.
 */
#include "feeds/FeedScreenConfig.h"

#include "common/ScreenMetrics.h"

namespace mirthly {

namespace {

// Shared by both mixed screens: the video address is taken from a part of "ExColumn", not from a
// whole key.
VideoKeys mixedVideoKeys() { return {"ExColumn", true, "title", "sharecount", "id", "bigimg"}; }

// A channel of one content kind: its list is "/<name>", its cache "<name>" and its last refresh
// time "<name>updatetime"; the kind's code asks for update counts and opens details.
FeedScreenConfig channel(FeedKind kind, ContentKind::Id content, const char* title,
                         const std::string& name) {
  // idKey, updateCountType and detailType all come from the content kind. Everything else keeps
  // the struct defaults: numbered pages from 2 and refreshes at the top.
  FeedScreenConfig c;
  c.kind = kind;
  c.contentKind = &ContentKind::of(content);
  c.title = title;
  c.listPath = "/" + name;
  c.idKey = c.contentKind->idKey;
  c.updateTimeKey = name + "updatetime";
  c.updateCountType = c.contentKind->type;
  c.cacheName = name;
  c.detailType = c.contentKind->type;
  return c;
}

FeedScreenConfig makeRecommend() {
  FeedScreenConfig c;
  c.kind = FeedKind::Recommend;
  c.title = "推荐";
  c.listPath = "/home";
  c.requestShape = RequestShape::ExcludedIds;
  c.idKey = "id";
  c.keepsIdTypes = true;
  c.closing = ClosingRule::Recommend;
  c.updateTimeKey = "homeupdatetime";
  c.updateCountType = "5";
  c.cacheName = "recommend";
  // This number is used only once the list has more than 99 records and pages go by number.
  c.firstPageIndex = 11;
  c.memoryWarning = MemoryWarningAction::MemoryCacheOff;
  c.registersRowClass = true;
  c.playsVideo = true;
  c.videoKeys = mixedVideoKeys();
  return c;
}

FeedScreenConfig makeVideo() {
  FeedScreenConfig c = channel(FeedKind::Video, ContentKind::Video, "视频", "video");
  // Unlike the other channels, page turns here leave the memory cache on; a memory warning turns
  // it off instead.
  c.pageTurnsMemoryCacheOff = false;
  c.memoryWarning = MemoryWarningAction::MemoryCacheOff;
  c.whiteBackground = true;
  c.playsVideo = true;
  c.videoKeys = {"Vide_Url", false, "Vide_Title", "Vide_ShareCount", "Vide_ID", "Vide_Img"};
  return c;
}

FeedScreenConfig makeImage() {
  FeedScreenConfig c = channel(FeedKind::Image, ContentKind::Picture, "图片", "image");
  c.memoryWarning = MemoryWarningAction::ClearDiskCache;
  return c;
}

FeedScreenConfig makeParagraph() {
  FeedScreenConfig c = channel(FeedKind::Paragraph, ContentKind::Joke, "段子", "paragraph");
  c.rowGetsCopy = false;
  c.detailShareFetchesDomain = true;
  return c;
}

FeedScreenConfig makeArticle() {
  FeedScreenConfig c = channel(FeedKind::Article, ContentKind::Article, "文章", "article");
  c.memoryWarning = MemoryWarningAction::MemoryCacheOff;
  c.rowGetsCopy = false;
  // With 50 records, the next page is asked for when row 44 comes into view, rather than the
  // default row 46.
  c.prefetchFromEnd = 6;
  c.opensComments = false;
  c.opensTags = false;
  return c;
}

FeedScreenConfig makeTag() {
  FeedScreenConfig c;
  c.kind = FeedKind::Tag;
  c.listPath = "/Tag";
  // The tag screen has no update time key and no cache name. Its refreshes therefore store no time
  // and write no cache, and keyExisted is always false.
  c.pageRecordsIdTypes = true;
  c.requestShape = RequestShape::Tag;
  c.idKey = "id";
  c.keepsIdTypes = true;
  c.refreshInsertsAtTop = false;
  c.closing = ClosingRule::Tag;
  c.firstPageIndex = 1;
  c.whiteBackground = true;
  // The tag table is taller than the default, which also subtracts 40.
  c.tableHeightLess = ScreenMetrics::kBarsHeight;
  c.registersRowClass = true;
  c.playsVideo = true;
  c.videoKeys = mixedVideoKeys();
  c.ownBanner = true;
  return c;
}

}  // namespace

const FeedScreenConfig& FeedScreenConfig::of(FeedKind kind) {
  static const FeedScreenConfig configs[] = {makeRecommend(), makeVideo(),   makeImage(),
                                             makeParagraph(), makeArticle(), makeTag()};
  // The array must stay in FeedKind's enumerator order, because the kind's integer value is the
  // index.
  return configs[static_cast<int>(kind)];
}

}  // namespace mirthly
