/*
 * Keeps a vector of observers under a recursive mutex, each with a unique id, a name, an optional
 * sender and a shared handler. addObserver hands back a token holding the center and the id;
 * destroying or resetting that token removes the entry. post collects the matching handlers under
 * the lock, then calls them with the lock released, checking just before each call that its id is
 * still registered.
 */
#include "kit/foundation/NotificationCenter.h"

#include <algorithm>

#include "kit/foundation/SharedState.h"

namespace kit {

ObserverToken::~ObserverToken() { reset(); }

// The moved-from token is zeroed, so only one token ever removes a given id.
ObserverToken::ObserverToken(ObserverToken&& other) noexcept
    : center_(other.center_), id_(other.id_) {
  other.center_ = nullptr;
  other.id_ = 0;
}

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept {
  if (this != &other) {
    reset();
    center_ = other.center_;
    id_ = other.id_;
    other.center_ = nullptr;
    other.id_ = 0;
  }
  return *this;
}

void ObserverToken::reset() {
  // Id 0 is never issued, since nextId_ starts at 1, so it marks a token with nothing to remove.
  if (center_ && id_ != 0) center_->remove(id_);
  center_ = nullptr;
  id_ = 0;
}

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter* center = new NotificationCenter();  // outlives static tokens
  // Observers left behind by objects that are gone stop hearing; their tokens stay harmless.
  [[maybe_unused]] static const bool registered =
      SharedState::registerReset("NotificationCenter", [] {
        std::lock_guard lock(center->mutex_);
        center->observers_.clear();
      });
  return *center;
}

ObserverToken NotificationCenter::addObserver(const std::string& name,
                                              std::function<void(const Notification&)> handler,
                                              const void* sender) {
  std::lock_guard lock(mutex_);
  const auto id = nextId_++;
  observers_.push_back(
      Observer{id, name, sender,
               std::make_shared<std::function<void(const Notification&)>>(std::move(handler))});
  return ObserverToken(this, id);
}

void NotificationCenter::remove(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  std::erase_if(observers_, [id](const Observer& o) { return o.id == id; });
}

void NotificationCenter::post(const std::string& name, std::shared_ptr<void> object,
                              Record userInfo) {
  const Notification note{name, std::move(object), std::move(userInfo)};
  // Deliver to a snapshot, re-checking each observer before its turn: handlers may add or
  // remove observers (themselves included) while we iterate.
  std::vector<std::pair<std::uint64_t, std::shared_ptr<std::function<void(const Notification&)>>>>
      targets;
  {
    std::lock_guard lock(mutex_);
    for (const auto& o : observers_) {
      // An observer with a null sender hears every post of the name; one with a sender hears only
      // posts whose object has that same address.
      if (o.name == name && (o.sender == nullptr || o.sender == note.object.get())) {
        targets.emplace_back(o.id, o.handler);
      }
    }
  }
  for (const auto& [id, handler] : targets) {
    bool stillThere;
    {
      std::lock_guard lock(mutex_);
      stillThere = std::any_of(observers_.begin(), observers_.end(),
                               [id = id](const Observer& o) { return o.id == id; });
    }
    // The handler is held by shared_ptr, so it stays alive through the call even if its observer
    // is removed meanwhile.
    if (stillThere) (*handler)(note);
  }
}

size_t NotificationCenter::observerCount(const std::string& name) const {
  std::lock_guard lock(mutex_);
  return static_cast<size_t>(std::count_if(observers_.begin(), observers_.end(),
                                           [&](const Observer& o) { return o.name == name; }));
}

}  // namespace kit
