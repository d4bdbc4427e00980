#include "kit/foundation/SharedState.h"

#include <mutex>
#include <utility>

namespace kit {
namespace {

struct Entry {
  std::string name;
  std::function<void()> reset;
};

struct Registry {
  std::mutex mutex;
  std::vector<Entry> entries;
};

// Never destroyed: objects with static storage may register from their own destructors' era.
Registry& registry() {
  static Registry* r = new Registry();
  return *r;
}

}  // namespace

bool SharedState::registerReset(std::string name, std::function<void()> reset) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.entries.push_back({std::move(name), std::move(reset)});
  return true;
}

void SharedState::resetAll() {
  std::vector<Entry> entries;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    entries = r.entries;
  }
  // Resets may make other shared objects (and so register more); those start fresh anyway.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) it->reset();
}

std::vector<std::string> SharedState::registeredNames() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::vector<std::string> names;
  names.reserve(r.entries.size());
  for (const Entry& e : r.entries) names.push_back(e.name);
  return names;
}

}  // namespace kit
