/*
 * Holds ScopedRequests by value, so removing one from the vector destroys it and thereby cancels
 * it.
 */
#include "kit/net/RequestBag.h"

#include <algorithm>

namespace kit {

void RequestBag::add(ScopedRequest request) {
  // Finished requests are pruned only here and linger until the next add.
  std::erase_if(requests_, [](const ScopedRequest& r) { return !r.isActive(); });
  requests_.push_back(std::move(request));
}

void RequestBag::cancelAll() { requests_.clear(); }

size_t RequestBag::activeCount() const {
  return static_cast<size_t>(std::count_if(requests_.begin(), requests_.end(),
                                           [](const ScopedRequest& r) { return r.isActive(); }));
}

}  // namespace kit
