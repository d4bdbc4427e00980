// A record as any list row receives it from the server: every row class fills itself from any
// JSON object, lays out with finite frames and a finite, non-negative height, and answers the
// photo viewer, whatever the values' types or sizes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "cells/ArticleTableViewCell.h"
#include "cells/ImageTableViewCell.h"
#include "cells/MyTableViewCell.h"
#include "cells/ParagraphTableViewCell.h"
#include "cells/TagTableViewCell.h"
#include "cells/VideoTableViewCell.h"
#include "kit/foundation/Values.h"
#include "kit/layout/LayoutRules.h"
#include "kit/media/ImageLoader.h"
#include "kit/ui/TextMeasurer.h"

namespace {

void checkFrames(const kit::View& view) {
  const kit::Rect frame = view.frame();
  if (!std::isfinite(frame.x()) || !std::isfinite(frame.y()) || !std::isfinite(frame.width()) ||
      !std::isfinite(frame.height())) {
    __builtin_trap();
  }
  for (const auto& sub : view.subviews()) checkFrames(*sub);
}

// One row of each class for the whole run, filled again for every record as a table fills the
// rows it reuses: making six rows afresh cost more than filling them.
template <typename Cell>
void fill(const kit::Record& record) {
  static const std::shared_ptr<Cell> cell = [] {
    auto made = Cell::create(kit::TableViewCellStyle::Default, "cell");
    made->setFrame({0, 0, 375, 600});
    return made;
  }();
  cell->prepareForReuse();
  cell->setItem(record);
  kit::LayoutRules::layout(*cell->contentView());
  const double height = kit::LayoutRules::autoHeightOf(*cell).value_or(0);
  if (!std::isfinite(height) || height < 0) __builtin_trap();
  checkFrames(*cell);
  if constexpr (requires { cell->setShareData(); }) {
    (void)cell->setShareData();
    (void)cell->setShareCount();
    (void)cell->placeholderImageForIndex(nullptr, 0);
  }
  if constexpr (requires { cell->taptag(0); }) {
    for (int i = 0; i < 6; ++i) cell->taptag(i);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kit::ScopedFixedTextMetrics metrics;
  const std::string text(reinterpret_cast<const char*>(data), size);
  kit::Json parsed = kit::Json::parse(text, nullptr, false);
  if (parsed.is_discarded()) return 0;
  // Nothing reaches the network: rows only show their placeholders.
  kit::ImageLoader::Suspension noNetwork;
  const kit::Record record = kit::makeRecord(std::move(parsed));
  fill<mirthly::MyTableViewCell>(record);
  fill<mirthly::TagTableViewCell>(record);
  fill<mirthly::ImageTableViewCell>(record);
  fill<mirthly::VideoTableViewCell>(record);
  fill<mirthly::ParagraphTableViewCell>(record);
  fill<mirthly::ArticleTableViewCell>(record);
  return 0;
}
