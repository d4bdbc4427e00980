/*
 * Builds, once per feed kind, the keys that list likes, dislikes and shares read, and picks the
 * "type" a record sends with them.
 */
#include "feeds/FeedLikes.h"

#include <nlohmann/json.hpp>

#include "common/ContentKind.h"

namespace mirthly {

namespace {

FeedActionKeys keysOf(const ContentKind& kind, bool sendsType) {
  std::optional<std::string> type;
  // Without sendsType the type stays nullopt, and ChannelFeedScreen::toggleRow then returns before
  // sending anything.
  if (sendsType) type = std::string(kind.type);
  return {std::string(kind.upCountKey),    std::string(kind.downCountKey),
          std::string(kind.shareCountKey), type,
          std::string(kind.textKey),       kind.shareLetter};
}

}  // namespace

const FeedActionKeys& FeedActionKeys::of(FeedKind kind) {
  // Function-local statics are built on first use and live for the program, so the returned
  // references stay valid.
  static const FeedActionKeys kVideo = keysOf(ContentKind::of(ContentKind::Video), true);
  static const FeedActionKeys kImage = keysOf(ContentKind::of(ContentKind::Picture), true);
  static const FeedActionKeys kParagraph = keysOf(ContentKind::of(ContentKind::Joke), true);
  static const FeedActionKeys kArticle = keysOf(ContentKind::of(ContentKind::Article), false);
  // The mixed lists hold an empty type and letter 0, so typeFor reads each record's own "type".
  static const FeedActionKeys kMixed{"upcount", "downcount", "sharecount", "", "title", 0};
  switch (kind) {
    case FeedKind::Video:
      return kVideo;
    case FeedKind::Image:
      return kImage;
    case FeedKind::Paragraph:
      return kParagraph;
    case FeedKind::Article:
      return kArticle;
    case FeedKind::Recommend:
    case FeedKind::Tag:
      return kMixed;
  }
  // Reached only for a value outside the enum.
  return kMixed;
}

std::string FeedActionKeys::typeFor(const kit::Json& record) const {
  // An empty or absent type falls back to the record's "type"; a record without one describes
  // null.
  if (type && !type->empty()) return *type;
  return kit::describe(record.contains("type") ? &record.at("type") : nullptr);
}

}  // namespace mirthly
