/*
 * Turns one list screen's refresh, page and update-count requests into changes of its FeedList and
 * reports them through the callbacks. A refresh goes requestData → refreshAnswered, and a page
 * goes loadMoreData → pageAnswered; `pageInFlight_` is set when a page goes out and is cleared by
 * its answer or its failure. `homeUpdateCount_` is written only by getUpdateCount's answer. Each
 * refresh captures that count when it is sent, so takeUpdateCount can tell whether a newer answer
 * replaced it. Every request is held in `requests_`.
 */
#include "feeds/FeedLoader.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "common/ApiReply.h"
#include "common/MirthlyManager.h"
#include "common/MirthlyRequest.h"
#include "common/StringExtension.h"
#include "kit/foundation/Format.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/PropertyList.h"
#include "kit/foundation/UserDefaults.h"

namespace mirthly {

namespace {
// More records than this and the recommend list pages by number instead of by excluded ids.
constexpr size_t kExcludedIdsLimit = 99;
}  // namespace

FeedLoader::FeedLoader(const FeedScreenConfig& config, std::function<std::string()> tagId)
    : config_(config),
      tagId_(std::move(tagId)),
      list_(config.idKey, config.keepsIdTypes),
      pageIndex_(config.firstPageIndex) {}

void FeedLoader::requestData() {
  kit::FormFields form;
  switch (config_.requestShape) {
    case RequestShape::ExcludedIds:
      form = {{"notinids", list_.notinids()}};
      break;
    case RequestShape::Tag:
      // The tag refresh always asks from the start (pid 0, psize 0, no excluded ids), whatever the
      // list holds. `tagId_` is called at send time, so the tag current at that moment is used.
      form = {{"pid", "0"}, {"psize", "0"}, {"tagid", tagId_()}, {"notinids", ""}};
      break;
    // A paged refresh sends no form, just the plain list path.
    case RequestShape::Paged:
      break;
  }
  // This snapshot travels into the Refresh so the screen can later hand it to takeUpdateCount.
  const int countAtSend = homeUpdateCount_;
  requests_.add(
      MirthlyRequest(config_.listPath)
          .setForm(std::move(form))
          .setTimeout(MirthlyRequest::kListTimeout)
          .onEmptyAnswer([this] {
            // An empty answer is reported like a failure with code 0, and the list is left
            // untouched.
            if (callbacks_.refreshFailed) callbacks_.refreshFailed(0);
          })
          .send([this, countAtSend](const ApiReply& reply) { refreshAnswered(reply, countAtSend); },
                [this](const kit::HttpError& error) {
                  if (callbacks_.refreshFailed) callbacks_.refreshFailed(error.code);
                }));
}

void FeedLoader::refreshAnswered(const ApiReply& reply, int countAtSend) {
  // A list answer is used whatever its "Status": a busy server may still send rows.
  const kit::Json& list = FeedList::listOf(reply.value("List"));
  auto& defaults = kit::UserDefaults::standard();
  Refresh refresh;
  refresh.countAtSend = countAtSend;
  // This must be read before the time is stored below; read afterwards, it would always be true.
  refresh.keyExisted =
      !config_.updateTimeKey.empty() && defaults.objectForKey(config_.updateTimeKey).has_value();
  // This is decided before any records are added: an empty list takes every record without an
  // identity test, and a list that holds records merges by id.
  refresh.firstLoad = list_.empty();
  refresh.newItems =
      refresh.firstLoad ? list_.firstLoad(list) : list_.merge(list, config_.refreshInsertsAtTop);
  if (!config_.cacheName.empty()) writeListCache();
  // The callback runs before the time is stored, so the screen still sees the previous refresh
  // time while it draws.
  if (callbacks_.refreshed) callbacks_.refreshed(refresh);
  if (!config_.updateTimeKey.empty()) {
    defaults.setString(config_.updateTimeKey, getCruttentTime());
    defaults.synchronize();
  }
}

int FeedLoader::takeUpdateCount(int countAtSend) {
  // Example: the refresh was sent with 7, and an update-count answer then set 3.
  // takeUpdateCount(7) returns 7 and leaves 3 in place; with no newer answer the count goes back
  // to 0.
  if (homeUpdateCount_ == countAtSend) homeUpdateCount_ = 0;
  return countAtSend;
}

bool FeedLoader::loadMoreData() {
  // The footer and the row prefetch may both ask: a second request for the same page would
  // advance the page number twice and skip a page.
  if (pageInFlight_) return false;
  bool byExcludedIds = false;
  std::optional<MirthlyRequest> request;
  switch (config_.requestShape) {
    case RequestShape::ExcludedIds:
      // With 100 held records the request becomes a numbered page; with 99 or fewer it sends the
      // excluded ids. On the recommend screen, numbering starts at its firstPageIndex.
      if (list_.size() > kExcludedIdsLimit) {
        request.emplace(kit::format("%@?pid=%d", config_.listPath, pageIndex_));
      } else {
        byExcludedIds = true;
        request.emplace(config_.listPath);
        request->setForm({{"notinids", list_.notinids()}}).setTimeout(MirthlyRequest::kListTimeout);
      }
      break;
    case RequestShape::Tag:
      request.emplace(config_.listPath);
      // psize is the count of recorded ids, not a fixed page size.
      request->setForm({{"pid", std::to_string(pageIndex_)},
                        {"psize", std::to_string(list_.idArray().size())},
                        {"tagid", tagId_()},
                        {"notinids", list_.notinids()}});
      break;
    case RequestShape::Paged:
      request.emplace(kit::format("%@?pid=%d", config_.listPath, pageIndex_));
      request->setTimeout(MirthlyRequest::kListTimeout);
      break;
  }
  // This is set before sending, so a second call while waiting returns false. Both the answer and
  // `failed` clear it.
  pageInFlight_ = true;
  auto failed = [this](int code) {
    pageInFlight_ = false;
    if (callbacks_.pageFailed) callbacks_.pageFailed(code);
  };
  // Every case of the switch emplaces `request`, so dereferencing it here is valid.
  requests_.add(request->onEmptyAnswer([failed] { failed(0); })
                    .send([this, byExcludedIds](
                              const ApiReply& reply) { pageAnswered(reply, byExcludedIds); },
                          [failed](const kit::HttpError& error) { failed(error.code); }));
  return true;
}

void FeedLoader::pageAnswered(const ApiReply& reply, bool byExcludedIds) {
  // As with a refresh, "Status" is not tested: no "List" is an empty page.
  pageInFlight_ = false;
  const kit::Json& list = FeedList::listOf(reply.value("List"));
  Page page;
  page.byExcludedIds = byExcludedIds;
  // Pages asked for by excluded ids never advance `pageIndex_` and never report endOfList; an
  // empty answer simply adds nothing.
  if (byExcludedIds) {
    page.firstLoad = list_.empty();
    page.added = page.firstLoad ? list_.firstLoad(list) : list_.appendPage(list, true);
    writeListCache();
  } else if (list.empty()) {
    page.endOfList = true;
  } else {
    ++pageIndex_;
    page.added = list_.appendPage(list, config_.pageRecordsIdTypes);
  }
  if (callbacks_.paged) callbacks_.paged(page);
}

void FeedLoader::writeListCache() {
  // A list the format cannot hold (a null inside a record) leaves the previous file as it was.
  if (!kit::plist::writeToFile(list_.toJson(), getCachePath(config_.cacheName, ".txt"))) {
    kit::log::debug("list cache not written: " + config_.cacheName);
  }
}

void FeedLoader::getUpdateCount() {
  // A screen with no update-count type sends nothing, and its count stays 0.
  if (config_.updateCountType.empty()) return;
  requests_.add(
      MirthlyRequest("/Info/GetUpdateCount")
          .setForm({{"lasttime", kit::UserDefaults::standard().stringForKey(config_.updateTimeKey)},
                    {"type", config_.updateCountType},
                    {"key", MirthlyManager::dateString()}})
          .send(
              [this](const ApiReply& reply) {
                // Only a successful answer changes the count. A failure is only logged, and the
                // last count stays.
                if (reply.isSuccess()) homeUpdateCount_ = kit::intValue(reply.value("Count"));
              },
              [](const kit::HttpError& error) {
                kit::log::debug(kit::format("Error: %@", error.message));
              }));
}

}  // namespace mirthly
