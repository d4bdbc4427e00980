/*
 * Static helpers that give a table one RefreshControl and forward calls to it. The engine is
 * stored as an attachment on the table, keyed by the address of a file-local byte. setup() must
 * run first. Every other helper fetches the engine through scrollViewListen() and does nothing
 * when none is attached, so calls made before setup() are silently lost.
 */
#include "common/TableViewPullRefresh.h"

namespace mirthly {

namespace {
// Only this byte's address is used, as the attachment key. Because it is local to this file, it
// cannot match a key declared elsewhere.
const char kEngineKey = 0;
}  // namespace

void TableViewPullRefresh::setup(kit::TableView& table) {
  // An engine that is already attached is kept as is, so its enable flags and loading block
  // survive a repeated setup().
  if (table.attachment(&kEngineKey)) return;
  // The engine needs a shared pointer to the scroll view. A table that no shared_ptr owns gives a
  // null lock here, gets no engine, and turns every later helper call into a no-op.
  auto self = std::static_pointer_cast<kit::ScrollView>(table.weak_from_this().lock());
  if (!self) return;
  auto engine = std::make_shared<RefreshControl>();
  engine->listenScrollView(self);
  table.setAttachment(&kEngineKey, engine);
}

std::shared_ptr<RefreshControl> TableViewPullRefresh::scrollViewListen(kit::TableView& table) {
  // Null when setup() attached nothing; the cast passes the null through unchanged.
  return std::static_pointer_cast<RefreshControl>(table.attachment(&kEngineKey));
}

void TableViewPullRefresh::setPullDownEnable(kit::TableView& table, bool enabled) {
  if (auto engine = scrollViewListen(table)) engine->setPullDownEnabled(enabled);
}

void TableViewPullRefresh::setLoadMoreEnable(kit::TableView& table, bool enabled) {
  if (auto engine = scrollViewListen(table)) engine->setLoadMoreEnabled(enabled);
}

void TableViewPullRefresh::setLoadingBlock(kit::TableView& table,
                                           RefreshControl::LoadingBlock block) {
  if (auto engine = scrollViewListen(table)) engine->setStartLoading(std::move(block));
}

void TableViewPullRefresh::startPullDownAnimate(kit::TableView& table) {
  if (auto engine = scrollViewListen(table)) engine->startPullRefresh();
}

void TableViewPullRefresh::startTapPullDownAnimate(kit::TableView& table) {
  if (auto engine = scrollViewListen(table)) engine->startTapPullRefresh();
}

void TableViewPullRefresh::stopPullDownWith(kit::TableView& table, const std::string& tips) {
  if (auto engine = scrollViewListen(table)) engine->stopPullRefreshWithTips(tips);
}

void TableViewPullRefresh::stopTapPullDownWith(kit::TableView& table, const std::string& tips) {
  if (auto engine = scrollViewListen(table)) engine->stopTapPullRefreshWithTips(tips);
}

void TableViewPullRefresh::stopLoadMoreWith(kit::TableView& table, const std::string& tips) {
  if (auto engine = scrollViewListen(table)) engine->stopLoadMoreWith(tips);
}

}  // namespace mirthly
