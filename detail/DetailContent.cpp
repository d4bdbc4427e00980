#include "detail/DetailContent.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "kit/foundation/Strings.h"

namespace mirthly {

std::string DetailContent::path(const std::string& type) {
  if (type == "4") return "/Article/Detail";
  if (type == "2") return "/Paragraph/Detail";
  if (type == "1") return "/Image/Detail";
  return "/Video/Detail";
}

std::string DetailContent::recordKey(const std::string& type) {
  if (type == "4") return "Article";
  if (type == "2") return "Paragraph";
  if (type == "1") return "Image";
  return "Video";
}

std::string DetailContent::keyPrefix(const std::string& type) {
  if (type == "4") return "Arti_";
  if (type == "2") return "Para_";
  if (type == "1") return "Img_";
  return "Vide_";
}

std::string DetailContent::timeKey(const std::string& type) {
  if (type == "4") return "Arti_CreateTime";
  if (type == "2") return "Para_PubTime";
  if (type == "1") return "Img_PubTime";
  return "Vide_CreateTime";
}

std::string DetailContent::textKey(const std::string& type) {
  if (type == "4") return "Arti_Title";
  if (type == "2") return "Para_Content";
  if (type == "1") return "Img_Content";
  return "Vide_Title";
}

std::string DetailContent::thumbnailKey(const std::string& type) {
  if (type == "4") return "Arti_Img";
  if (type == "2") return "";
  if (type == "1") return "Img_Url";
  return "Vide_Img";
}

const kit::Json* DetailContent::recordOf(const kit::Json& answer, const std::string& type) {
  const kit::Json* detail = kit::lookup(answer, "Detail");
  if (!detail || !detail->is_object()) return nullptr;
  const kit::Json* record = kit::lookup(*detail, recordKey(type));
  if (!record || !record->is_object()) return nullptr;
  return record;
}

double DetailContent::headerHeight(const std::string& type, double L, double P, double C, double W,
                                   bool tagsShown) {
  const double tags = tagsShown ? 15 + 30 : 0;
  if (type == "2") return L + 149 + 50 + tags;
  if (type == "1") return P + L + 149 + 15 + 50 + tags;
  if (type == "4") return tagsShown ? C + L + 149 + 15 + 50 + 15 + 30 : C + L + 139 + 50;
  return L + 149 + 15 + 0.6 * (W - 30) + 50 + tags;
}

double DetailContent::pictureHeight(double imgWidth, double imgHeight, double width) {
  if (!(imgWidth > 0) || !(imgHeight > 0) || !std::isfinite(imgWidth) || !std::isfinite(imgHeight)) {
    return 0;
  }
  const double h = imgHeight * width / imgWidth;
  return std::isfinite(h) ? h : 0;
}

bool DetailContent::isLongPicture(double imgWidth, double imgHeight, double screenWidth,
                                  double screenHeight) {
  if (!(imgWidth > 0) || !(screenWidth > 0)) return false;
  const double r = imgHeight / imgWidth;
  const double s = screenHeight / screenWidth;
  return std::isfinite(r) && r > s;
}

std::string DetailContent::rewriteImages(const std::string& html) {
  static const std::string from = "<img ";
  static const std::string to = "<img style=\"max-width:100%\"";
  std::string out;
  out.reserve(html.size());
  size_t pos = 0;
  while (true) {
    const size_t at = html.find(from, pos);
    if (at == std::string::npos) break;
    out.append(html, pos, at - pos);
    out += to;
    pos = at + from.size();
  }
  out.append(html, pos, std::string::npos);
  return out;
}

std::optional<std::string> DetailContent::articleFileName(const kit::Json* articleId) {
  if (!articleId) return std::nullopt;
  if (articleId->is_number_unsigned() || articleId->is_number_integer()) {
    if (articleId->is_number_integer() && articleId->get<long long>() < 0) return std::nullopt;
    return kit::describe(*articleId) + ".html";
  }
  if (!articleId->is_string()) return std::nullopt;
  const std::string& text = articleId->get_ref<const std::string&>();
  if (text.empty() || text.size() > 20) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return text + ".html";
}

std::string DetailContent::directoryURL(const std::filesystem::path& folder) {
  std::string url = "file://";
  for (const auto& part : folder.lexically_normal()) {
    const std::string piece = part.string();
    if (piece.empty() || piece == "/") continue;
    url += "/" + kit::percentEncode(piece);
  }
  return url + "/";
}

}  // namespace mirthly
