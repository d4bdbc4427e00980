/*
 * Keeps a list of scroll-view observers under increasing ids, together with move-only tokens that
 * unregister them. add returns an id, and a ScrollViewObservation holds that id with a weak
 * pointer to the list. Resetting or destroying the token removes the id if the list still exists.
 * notify delivers to a copy of the entries, so handlers may register or unregister observers while
 * it runs.
 */
#include "kit/ui/ScrollViewObservation.h"

#include <algorithm>

namespace kit {

std::uint64_t ScrollViewObserverList::add(Handler handler) {
  // Ids start at 1 and only grow, so a token can use 0 to mean that it holds no observation.
  const std::uint64_t id = nextId_++;
  entries_.push_back({id, std::make_shared<Handler>(std::move(handler))});
  return id;
}

void ScrollViewObserverList::remove(std::uint64_t id) {
  std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
}

void ScrollViewObserverList::notify(ScrollView& scrollView) {
  // A snapshot: handlers may add or remove observers (themselves included) while we deliver.
  std::vector<Entry> snapshot = entries_;
  for (const Entry& entry : snapshot) {
    const bool stillRegistered = std::any_of(entries_.begin(), entries_.end(),
                                             [&](const Entry& e) { return e.id == entry.id; });
    if (stillRegistered && *entry.handler) (*entry.handler)(scrollView);
  }
}

void ScrollViewObserverList::clear() { entries_.clear(); }

ScrollViewObservation::ScrollViewObservation(ScrollViewObservation&& other) noexcept
    : list_(std::move(other.list_)), id_(other.id_) {
  // The zeroed id makes the moved-from token's reset and destructor do nothing.
  other.id_ = 0;
}

ScrollViewObservation& ScrollViewObservation::operator=(ScrollViewObservation&& other) noexcept {
  if (this != &other) {
    reset();
    list_ = std::move(other.list_);
    id_ = other.id_;
    other.id_ = 0;
  }
  return *this;
}

void ScrollViewObservation::reset() {
  if (id_ != 0) {
    if (auto list = list_.lock()) list->remove(id_);
  }
  id_ = 0;
  list_.reset();
}

bool ScrollViewObservation::isActive() const { return id_ != 0 && !list_.expired(); }

}  // namespace kit
