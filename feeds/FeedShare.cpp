/*
 * Builds a ShareSession for one row from the screen's FeedActionKeys. A mixed screen, marked by a
 * zero letter, takes its link letter and content table from the record's own type and "propType".
 * A channel screen uses its own letter and its content kind. The session then starts fetching the
 * row's picture from a source chosen per screen. On every screen except the joke list, it also
 * starts fetching a missing share domain.
 */
#include "feeds/FeedShare.h"

#include <nlohmann/json.hpp>

#include "common/ContentKind.h"
#include "common/ShareContentTable.h"
#include "common/ShareLink.h"
#include "common/StringExtension.h"
#include "feeds/FeedLikes.h"
#include "kit/foundation/Strings.h"

namespace mirthly {

namespace {

constexpr const char* kJokesLogo = "/images/jokeslogo.png";

// A missing key hands kit::describe a null pointer.
std::string text(const kit::Json& record, const std::string& key) {
  return kit::describe(record.contains(key) ? &record.at(key) : nullptr);
}

}  // namespace

std::shared_ptr<ShareSession> FeedShare::session(const FeedScreenConfig& config,
                                                 const kit::Json& record,
                                                 std::function<void()> onShared) {
  const FeedActionKeys& keys = FeedActionKeys::of(config.kind);
  // The article list returns before any setup or fetch.
  if (config.kind == FeedKind::Article) return nullptr;
  const bool mixed = keys.letter == 0;
  const std::string id = text(record, config.idKey);
  const std::string type = keys.typeFor(record);
  const std::string title = text(record, keys.text);
  const std::string propType = mixed ? text(record, "propType") : "";

  ShareSession::Setup setup;
  // A mixed list's record names its own kind; one of an unknown type has no link.
  const ContentKind* recordKind = mixed ? ContentKind::forType(type) : nullptr;
  std::optional<char> letter(keys.letter);
  // A mixed record of unknown type leaves `letter` empty, so its link callback yields no link.
  if (mixed) letter = recordKind ? std::optional(recordKind->shareLetter) : std::nullopt;
  // isNew is false only for a mixed record of the Article kind. On channel screens `recordKind` is
  // null, so isNew is true.
  const bool isNew = !(recordKind && recordKind->is(ContentKind::Article));
  // Only copies are captured, so the link does not depend on `record` after this call.
  setup.link = [letter, id, isNew](const std::string& domain) -> std::optional<std::string> {
    if (!letter) return std::nullopt;  // a record of an unknown type has no link
    return ShareLink::forMember(*letter, domain, id, isNew);
  };
  if (mixed) {
    std::optional<std::string> articleText;
    // Only "文章" rows carry article text, read from "ExColumn" through getText.
    if (propType == "文章") articleText = getText(text(record, "ExColumn"));
    setup.content = [propType, title, articleText](long index,
                                                   const std::optional<std::string>& link) {
      return ShareContentTable::forMixedRow(propType, index, title, articleText, link);
    };
  } else {
    // This relies on `contentKind` having been set, as `channel()` does for the channel screens.
    const ShareItemKind kind = config.contentKind->id;
    setup.content = [kind, title](long index, const std::optional<std::string>& link) {
      return ShareContentTable::forItem(kind, index, title, link);
    };
  }
  setup.onShared = std::move(onShared);
  auto session = ShareSession::create(std::move(setup));

  switch (config.kind) {
    case FeedKind::Video:
      session->fetchPicture(SharePicture::address(text(record, "Vide_Img")),
                            SharePictureSource::CachedPictureAsJpeg);
      break;
    case FeedKind::Image:
      session->fetchPicture(SharePicture::address(text(record, "Img_Url")),
                            SharePictureSource::CacheOrDownload);
      break;
    case FeedKind::Paragraph:
      session->fetchPicture(SharePicture::address(kJokesLogo), SharePictureSource::Download);
      break;
    // The mixed screens reach this branch, since the article list returned earlier.
    default: {
      const std::string path = propType == "段子"
                                   ? std::string(kJokesLogo)
                                   : kit::split(text(record, "ExColumn"), "|").front();
      session->fetchPicture(SharePicture::address(path), SharePictureSource::CacheOrDownload);
    }
  }
  // The joke list fetches a missing domain only when a share is counted (and when a target is
  // chosen); the others at once.
  if (config.kind != FeedKind::Paragraph) session->fetchDomainIfMissing();
  return session;
}

}  // namespace mirthly
