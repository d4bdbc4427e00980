/*
 * The web scroll view counterpart of the table helper. setup() makes one RefreshControl, has it
 * listen with its second argument set to true, and stores it as an attachment keyed by a
 * file-local byte. Every other helper fetches that engine and does nothing when none is attached.
 * There are no load-more calls here.
 */
#include "common/WebViewPullRefresh.h"

namespace mirthly {

namespace {
// Only the address is used as the key. Being local to this file, it never equals the table
// helper's key, so the two engines cannot be confused.
const char kEngineKey = 0;
}  // namespace

void WebViewPullRefresh::setup(kit::ScrollView& webScrollView) {
  // An engine already attached is kept, with its enable flag and loading block.
  if (webScrollView.attachment(&kEngineKey)) return;
  // A scroll view that no shared_ptr owns gives a null lock here, and no engine is made.
  auto self = std::static_pointer_cast<kit::ScrollView>(webScrollView.weak_from_this().lock());
  if (!self) return;
  auto engine = std::make_shared<RefreshControl>();
  engine->listenScrollView(self, true);
  webScrollView.setAttachment(&kEngineKey, engine);
}

std::shared_ptr<RefreshControl> WebViewPullRefresh::scrollViewListen(
    kit::ScrollView& webScrollView) {
  return std::static_pointer_cast<RefreshControl>(webScrollView.attachment(&kEngineKey));
}

void WebViewPullRefresh::setPullDownEnable(kit::ScrollView& webScrollView, bool enabled) {
  if (auto engine = scrollViewListen(webScrollView)) engine->setPullDownEnabled(enabled);
}

void WebViewPullRefresh::setLoadingBlock(kit::ScrollView& webScrollView,
                                         RefreshControl::LoadingBlock block) {
  if (auto engine = scrollViewListen(webScrollView)) engine->setStartLoading(std::move(block));
}

void WebViewPullRefresh::startPullDownAnimate(kit::ScrollView& webScrollView) {
  if (auto engine = scrollViewListen(webScrollView)) engine->startPullRefresh();
}

void WebViewPullRefresh::startTapPullDownAnimate(kit::ScrollView& webScrollView) {
  if (auto engine = scrollViewListen(webScrollView)) engine->startTapPullRefresh();
}

void WebViewPullRefresh::stopPullDownWith(kit::ScrollView& webScrollView, const std::string& tips) {
  if (auto engine = scrollViewListen(webScrollView)) engine->stopPullRefreshWithTips(tips);
}

void WebViewPullRefresh::stopTapPullDownWith(kit::ScrollView& webScrollView,
                                             const std::string& tips) {
  if (auto engine = scrollViewListen(webScrollView)) engine->stopTapPullRefreshWithTips(tips);
}

}  // namespace mirthly
