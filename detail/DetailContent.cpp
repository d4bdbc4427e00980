/*
 * Helpers the detail screen uses without any view. They pick the kind an item is shown as, find
 * the item's record in a detail answer, and compute the header height for each kind. They also
 * widen-limit the images of an article body and build the one file name and folder address that
 * body may be stored under. All methods are static and keep no state.
 */
#include "detail/DetailContent.h"

#include <nlohmann/json.hpp>

#include "kit/foundation/Strings.h"

namespace mirthly {

const ContentKind& DetailContent::shownKind(const ContentKind* kind) {
  // A null kind, which means the type code names no kind, falls back to the video kind.
  return kind ? *kind : ContentKind::of(ContentKind::Video);
}

const kit::Json* DetailContent::recordOf(const kit::Json& answer, const ContentKind& kind) {
  // A missing key or a non-object at either level gives null, so a caller can tell a broken answer
  // from an empty item.
  const kit::Json* detail = kit::lookup(answer, "Detail");
  if (!detail || !detail->is_object()) return nullptr;
  const kit::Json* record = kit::lookup(*detail, kind.recordKey);
  if (!record || !record->is_object()) return nullptr;
  return record;
}

double DetailContent::headerHeight(const ContentKind& kind, double L, double P, double C, double W,
                                   bool tagsShown) {
  // The tag strip adds 45 points: its 30-point height plus the 15-point gap above it.
  const double tags = tagsShown ? 15 + 30 : 0;
  switch (kind.id) {
    case ContentKind::Joke:
      return L + 149 + 50 + tags;
    case ContentKind::Picture:
      return P + L + 149 + 15 + 50 + tags;
    case ContentKind::Article:
      // Example: a joke with L=40 and tags shown gives 40+149+50+45 = 284. An article without tags
      // skips both the 15-point gap and the strip: C+L+189 instead of C+L+259.
      return tagsShown ? C + L + 149 + 15 + 50 + 15 + 30 : C + L + 139 + 50;
    case ContentKind::Video:
      break;
  }
  // Video, and any id no case names, land here. With W=375, L=40 and tags shown:
  // 40+149+15+0.6×345+50+45 = 506.
  return L + 149 + 15 + 0.6 * (W - 30) + 50 + tags;
}

std::string DetailContent::rewriteImages(const std::string& html) {
  static const std::string from = "<img ";
  static const std::string to = "<img style=\"max-width:100%\"";
  std::string out;
  out.reserve(html.size());
  size_t pos = 0;
  // Copies the text before each match, then the replacement, then resumes after the five matched
  // characters. Matching is case-sensitive, so "<IMG " stays as it is.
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
  // Non-negative integers are formatted by kit::describe. Floats, booleans, objects and null fall
  // through and give nullopt.
  if (articleId->is_number_unsigned() || articleId->is_number_integer()) {
    if (articleId->is_number_integer() && articleId->get<long long>() < 0) return std::nullopt;
    return kit::describe(*articleId) + ".html";
  }
  if (!articleId->is_string()) return std::nullopt;
  const std::string& text = articleId->get_ref<const std::string&>();
  // Only 1 to 20 ASCII digits pass, so "123" gives "123.html" while "", "12a" and "../x" give
  // nullopt.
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
