#include "feeds/FeedScreenConfig.h"

#include "common/ScreenMetrics.h"

namespace mirthly {

namespace {

VideoKeys mixedVideoKeys() {
  return {"ExColumn", true, "title", "sharecount", "id", "bigimg"};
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
  c.firstPageIndex = 11;
  c.memoryWarning = MemoryWarningAction::MemoryCacheOff;
  c.registersRowClass = true;
  c.playsVideo = true;
  c.videoKeys = mixedVideoKeys();
  return c;
}

FeedScreenConfig makeVideo() {
  FeedScreenConfig c;
  c.kind = FeedKind::Video;
  c.contentKind = &ContentKind::of(ContentKind::Video);
  c.title = "视频";
  c.listPath = "/video";
  c.idKey = c.contentKind->idKey;
  c.updateTimeKey = "videoupdatetime";
  c.updateCountType = c.contentKind->type;
  c.cacheName = "video";
  c.pageTurnsMemoryCacheOff = false;
  c.memoryWarning = MemoryWarningAction::MemoryCacheOff;
  c.whiteBackground = true;
  c.detailType = c.contentKind->type;
  c.playsVideo = true;
  c.videoKeys = {"Vide_Url", false, "Vide_Title", "Vide_ShareCount", "Vide_ID", "Vide_Img"};
  return c;
}

FeedScreenConfig makeImage() {
  FeedScreenConfig c;
  c.kind = FeedKind::Image;
  c.contentKind = &ContentKind::of(ContentKind::Picture);
  c.title = "图片";
  c.listPath = "/image";
  c.idKey = c.contentKind->idKey;
  c.updateTimeKey = "imageupdatetime";
  c.updateCountType = c.contentKind->type;
  c.cacheName = "image";
  c.memoryWarning = MemoryWarningAction::ClearDiskCache;
  c.detailType = c.contentKind->type;
  return c;
}

FeedScreenConfig makeParagraph() {
  FeedScreenConfig c;
  c.kind = FeedKind::Paragraph;
  c.contentKind = &ContentKind::of(ContentKind::Joke);
  c.title = "段子";
  c.listPath = "/paragraph";
  c.idKey = c.contentKind->idKey;
  c.updateTimeKey = "paragraphupdatetime";
  c.updateCountType = c.contentKind->type;
  c.cacheName = "paragraph";
  c.rowGetsCopy = false;
  c.detailType = c.contentKind->type;
  c.detailShareFetchesDomain = true;
  return c;
}

FeedScreenConfig makeArticle() {
  FeedScreenConfig c;
  c.kind = FeedKind::Article;
  c.contentKind = &ContentKind::of(ContentKind::Article);
  c.title = "文章";
  c.listPath = "/article";
  c.idKey = c.contentKind->idKey;
  c.updateTimeKey = "articleupdatetime";
  c.updateCountType = c.contentKind->type;
  c.cacheName = "article";
  c.memoryWarning = MemoryWarningAction::MemoryCacheOff;
  c.rowGetsCopy = false;
  c.prefetchFromEnd = 6;
  c.detailType = c.contentKind->type;
  c.opensComments = false;
  c.opensTags = false;
  return c;
}

FeedScreenConfig makeTag() {
  FeedScreenConfig c;
  c.kind = FeedKind::Tag;
  c.listPath = "/Tag";
  c.pageRecordsIdTypes = true;
  c.requestShape = RequestShape::Tag;
  c.idKey = "id";
  c.keepsIdTypes = true;
  c.refreshInsertsAtTop = false;
  c.closing = ClosingRule::Tag;
  c.firstPageIndex = 1;
  c.whiteBackground = true;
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
  return configs[static_cast<int>(kind)];
}

}  // namespace mirthly
