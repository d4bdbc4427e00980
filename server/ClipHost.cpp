/*
 * Caches clips by item id under one mutex: a miss builds the clip with ClipMaker in the look
 * derived from the id and keeps the bytes shared, while a failed build is not cached and is tried
 * again next time.
 */
#include "server/ClipHost.h"

#include "server/ClipMaker.h"

namespace mirthly::server {

std::shared_ptr<const std::string> ClipHost::clip(long long id) {
  std::lock_guard lock(mutex_);
  if (auto found = clips_.find(id); found != clips_.end()) return found->second;
  ClipMaker::Options options;
  options.look = ClipMaker::lookFor(id);
  auto bytes = ClipMaker::make(options);
  if (!bytes) return nullptr;
  auto kept = std::make_shared<const std::string>(std::move(*bytes));
  clips_[id] = kept;
  return kept;
}

}  // namespace mirthly::server
