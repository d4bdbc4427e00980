// A detail answer as the detail screen reads it: the item's record per type, the header's
// numbers (picture height, long-picture test, header height), the article file name and body
// rewrite, and each comment of the first page filled into a comment row, on any JSON the server
// may send. Nothing may crash, no frame may become infinite, and a file name is only ever digits.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "common/PictureProportions.h"
#include "detail/CommentTableViewCell.h"
#include "detail/DetailContent.h"
#include "kit/ui/TextMeasurer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using mirthly::ContentKind;
  using mirthly::DetailContent;
  using mirthly::PictureProportions;
  const nlohmann::json answer =
      nlohmann::json::parse(std::string(reinterpret_cast<const char*>(data), size), nullptr, false);
  if (answer.is_discarded()) return 0;
  // One comment row for the whole run, as a table reuses its rows: a row made per input is not
  // all freed within the input, so each run would end with more allocated than freed, and
  // libFuzzer would run it again and scan the heap for leaks.
  static const auto cell = [] {
    kit::TextMeasurer::setCurrent(kit::TextMeasurer::fixed());
    return mirthly::CommentTableViewCell::create(kit::TableViewCellStyle::Default, "cell");
  }();
  for (auto id :
       {ContentKind::Picture, ContentKind::Joke, ContentKind::Video, ContentKind::Article}) {
    const ContentKind& kind = ContentKind::of(id);
    const kit::Json* record = DetailContent::recordOf(answer, kind);
    if (!record) continue;
    const double P =
        PictureProportions::heightAt(kit::floatValue(kit::lookup(*record, "Img_Width")),
                                     kit::floatValue(kit::lookup(*record, "Img_Height")), 345);
    if (!std::isfinite(P) || P < 0) __builtin_trap();
    PictureProportions::isLong(kit::floatValue(kit::lookup(*record, "Img_Width")),
                               kit::floatValue(kit::lookup(*record, "Img_Height")), {375, 667});
    if (!std::isfinite(DetailContent::headerHeight(kind, 20, P, 667, 375, true))) __builtin_trap();
    if (auto name = DetailContent::articleFileName(kit::lookup(*record, "Arti_ID"))) {
      if (name->find('/') != std::string::npos || name->find("..") != std::string::npos)
        __builtin_trap();
    }
    DetailContent::rewriteImages(kit::describe(kit::lookup(*record, "Arti_Content")));
  }
  const kit::Json* detail = kit::lookup(answer, "Detail");
  const kit::Json* list = detail ? kit::lookup(*detail, "NewCommentList") : nullptr;
  if (list && list->is_array()) {
    size_t filled = 0;
    for (const auto& comment : *list) {
      if (!comment.is_object() || ++filled > 20) continue;
      cell->setItem(kit::makeRecord(comment));
      if (!std::isfinite(cell->contentLabel()->frame().height())) __builtin_trap();
    }
  }
  return 0;
}
