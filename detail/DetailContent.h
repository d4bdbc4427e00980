#pragma once
// What the detail screen derives from its item's ContentType and record without any view: the
// endpoint and record key per type, the record's keys per role, the header height per type, the
// article body's rewrite and the one file name it may be written under.

#include <filesystem>
#include <optional>
#include <string>

#include "kit/foundation/Values.h"

namespace mirthly {

class DetailContent {
 public:
  DetailContent() = delete;

  // "4" → "/Article/Detail", "2" → "/Paragraph/Detail", "1" → "/Image/Detail", else "/Video/Detail".
  static std::string path(const std::string& type);
  // The key of the item's record inside "Detail": "Article", "Paragraph", "Image" or "Video".
  static std::string recordKey(const std::string& type);
  // The prefix of the record's own keys: "Arti_", "Para_", "Img_" or "Vide_".
  static std::string keyPrefix(const std::string& type);
  // The key of the time, text and share-thumbnail path of `type`'s record ("" when it has none).
  static std::string timeKey(const std::string& type);
  static std::string textKey(const std::string& type);
  static std::string thumbnailKey(const std::string& type);

  // The item's record in a detail answer's value, or null when "Detail" or the record is not
  // an object: such an answer is a failure, not an empty item.
  static const kit::Json* recordOf(const kit::Json& answer, const std::string& type);

  // The header height per type before the banner rule takes over: L the text height, P the
  // picture height, C the article page height, W the screen width.
  static double headerHeight(const std::string& type, double L, double P, double C, double W,
                             bool tagsShown);
  // The picture height for a record's size shown `width` wide; 0 for a size that has none, so
  // no frame becomes infinite or NaN.
  static double pictureHeight(double imgWidth, double imgHeight, double width);
  // Whether a picture of this size opens the photo viewer on a screen of this size.
  static bool isLongPicture(double imgWidth, double imgHeight, double screenWidth,
                            double screenHeight);

  // Every exact "<img " made `<img style="max-width:100%"`, so pictures never pass the page width.
  static std::string rewriteImages(const std::string& html);
  // "<id>.html" for a decimal id; nullopt for anything else, so a server value never reaches
  // outside the Caches folder.
  static std::optional<std::string> articleFileName(const kit::Json* articleId);
  // The file: address of a folder, ending in "/" so relative addresses fall inside it.
  static std::string directoryURL(const std::filesystem::path& folder);
};

}  // namespace mirthly
