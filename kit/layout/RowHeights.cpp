#include "kit/layout/RowHeights.h"

#include "kit/foundation/Log.h"
#include "kit/layout/LayoutRules.h"
#include "kit/media/ImageLoader.h"
#include "kit/ui/TableView.h"

namespace kit {

namespace {
int measuringDepth = 0;

// Marks the filling of a measuring cell (nesting allowed); image loads it starts stay local.
struct MeasuringScope {
  MeasuringScope() { ++measuringDepth; }
  ~MeasuringScope() { --measuringDepth; }
  ImageLoader::Suspension noLoads;
};

const char kAttachmentKey = 0;
}  // namespace

RowHeights::RowHeights(TableView& table) : table_(&table), generation_(table.reloadGeneration()) {}

RowHeights& RowHeights::of(TableView& table) {
  auto attached = std::static_pointer_cast<RowHeights>(table.attachment(&kAttachmentKey));
  if (!attached) {
    attached = std::make_shared<RowHeights>(table);
    table.setAttachment(&kAttachmentKey, attached);
  }
  return *attached;
}

bool RowHeights::isMeasuring() { return measuringDepth > 0; }

void RowHeights::startWithCellClass(std::type_index cellClass, CellFactory factory,
                                    ItemSetter setItem, double contentWidth) {
  if (cellClass == cellClass_ && contentWidth == contentWidth_ && factory_) return;
  cellClass_ = cellClass;
  factory_ = std::move(factory);
  setItem_ = std::move(setItem);
  contentWidth_ = contentWidth;
  cell_.reset();
  cache_.clear();
  sweepAt_ = kFirstSweep;
}

std::shared_ptr<TableViewCell> RowHeights::measuringCell() {
  if (!cell_ && factory_) cell_ = factory_();
  return cell_;
}

void RowHeights::dropCacheIfStale() {
  if (generation_ == table_->reloadGeneration()) return;
  generation_ = table_->reloadGeneration();
  if (lifetime_ == Lifetime::WhileRecordLives) return;
  cache_.clear();
  sweepAt_ = kFirstSweep;
}

double RowHeights::heightForRow(const IndexPath& /*indexPath*/, const Record& model,
                                std::string_view keyPath) {
  if (!factory_ || !model) return 0;
  if (keyPath != "item") {
    log::warning("RowHeights: no setter for key path " + std::string(keyPath));
    return 0;
  }
  dropCacheIfStale();
  auto it = cache_.find(model.get());
  if (it != cache_.end()) {
    auto held = it->second.model.lock();
    if (held == model) return it->second.height;
  }
  const double height = measure(model);
  // Callers often measure fresh copies of their records: forget the ones that are gone. The
  // sweep waits until the cache has doubled since the last one, so a long list whose records
  // all live is not swept again at every new row.
  if (cache_.size() >= sweepAt_) {
    sweptEntries_ += cache_.size();
    std::erase_if(cache_, [](const auto& item) { return item.second.model.expired(); });
    sweepAt_ = std::max(kFirstSweep, 2 * cache_.size());
  }
  cache_[model.get()] = {model, height};
  return height;
}

double RowHeights::measure(const Record& model) {
  auto cell = measuringCell();
  if (!cell) return 0;
  cell->setFrame({0, 0, contentWidth_, cell->frame().height()});
  {
    MeasuringScope scope;
    setItem_(*cell, model);
  }
  cell->setNeedsLayout();
  cell->layoutIfNeeded();
  LayoutRules::layout(*cell->contentView());
  if (auto height = LayoutRules::autoHeightOf(*cell)) return std::max(0.0, *height);
  return cell->frame().height();
}

}  // namespace kit
