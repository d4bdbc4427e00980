#pragma once
// What the detail screen derives from its item's kind and record without any view: the record
// inside an answer, the header height per kind, the article body's rewrite and the one file name
// it may be written under.

#include <filesystem>
#include <optional>
#include <string>

#include "common/ContentKind.h"
#include "kit/foundation/Values.h"

namespace mirthly {

class DetailContent {
 public:
  DetailContent() = delete;

  // The kind the screen shows an item of `type` as: its own, or a video for a code that names
  // no kind (the detail endpoint, record and layout of videos).
  static const ContentKind& shownKind(const ContentKind* kind);

  // The item's record in a detail answer's value, or null when "Detail" or the record is not
  // an object: such an answer is a failure, not an empty item.
  static const kit::Json* recordOf(const kit::Json& answer, const ContentKind& kind);

  // The header height per kind before the banner rule takes over: L the text height, P the
  // picture height, C the article page height, W the screen width.
  static double headerHeight(const ContentKind& kind, double L, double P, double C, double W,
                             bool tagsShown);

  // Every exact "<img " made `<img style="max-width:100%"`, so pictures never pass the page width.
  static std::string rewriteImages(const std::string& html);
  // "<id>.html" for a decimal id; nullopt for anything else, so a server value never reaches
  // outside the Caches folder.
  static std::optional<std::string> articleFileName(const kit::Json* articleId);
  // The file: address of a folder, ending in "/" so relative addresses fall inside it.
  static std::string directoryURL(const std::filesystem::path& folder);
};

}  // namespace mirthly
