#include "feeds/FeedLikes.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace mirthly {

namespace {

int count(const kit::Json& record, const std::string& key) {
  return kit::intValue(record.contains(key) ? &record.at(key) : nullptr);
}

bool flag(const kit::Json& record, const char* key) {
  return kit::boolValue(record.contains(key) ? &record.at(key) : nullptr);
}

void step(kit::Json& record, const std::string& key, int delta) {
  record[key] = std::max(0, count(record, key) + delta);
}

}  // namespace

const FeedActionKeys& FeedActionKeys::of(FeedKind kind) {
  static const FeedActionKeys kVideo{"Vide_UpCount", "Vide_DownCount", "Vide_ShareCount", "3",
                                     "Vide_Title", 'v'};
  static const FeedActionKeys kImage{"Img_UpCount", "Img_DownCount", "Img_ShareCount", "1",
                                     "Img_Content", 'i'};
  static const FeedActionKeys kParagraph{"Para_UpCount", "Para_DownCount", "Para_ShareCount", "2",
                                         "Para_Content", 'p'};
  static const FeedActionKeys kArticle{"Arti_UpCount", "Arti_DownCount", "Arti_ShareCount",
                                       std::nullopt, "Arti_Title", 'a'};
  static const FeedActionKeys kMixed{"upcount", "downcount", "sharecount", "", "title", 0};
  switch (kind) {
    case FeedKind::Video: return kVideo;
    case FeedKind::Image: return kImage;
    case FeedKind::Paragraph: return kParagraph;
    case FeedKind::Article: return kArticle;
    case FeedKind::Recommend:
    case FeedKind::Tag: return kMixed;
  }
  return kMixed;
}

std::string FeedActionKeys::typeFor(const kit::Json& record) const {
  if (type && !type->empty()) return *type;
  return kit::describe(record.contains("type") ? &record.at("type") : nullptr);
}

void FeedLikes::toggle(kit::Json& record, LikeAction action, const FeedActionKeys& keys) {
  const bool like = action == LikeAction::Like;
  const char* own = like ? "propIsUp" : "propIsDown";
  const char* other = like ? "propIsDown" : "propIsUp";
  const std::string& ownCount = like ? keys.up : keys.down;
  const std::string& otherCount = like ? keys.down : keys.up;
  if (flag(record, own)) {
    step(record, ownCount, -1);
    record[own] = 0;
    return;
  }
  if (flag(record, other)) {
    step(record, otherCount, -1);
    record[other] = 0;
  }
  step(record, ownCount, +1);
  record[own] = 1;
}

void FeedLikes::countShare(kit::Json& record, const FeedActionKeys& keys) {
  step(record, keys.share, +1);
  record["propIsShare"] = 1;
}

}  // namespace mirthly
