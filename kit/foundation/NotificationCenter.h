#pragma once
// Named notifications on the main thread. Observers hold an RAII token; an observer may remove
// itself or any other observer while a notification is being delivered.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/foundation/Values.h"

namespace kit {

struct Notification {
  std::string name;
  // The sender; observers that named a sender only hear notifications whose object is it.
  std::shared_ptr<void> object;
  Record userInfo;
};

class NotificationCenter;

// Removes its observation when destroyed or reset.
class ObserverToken {
 public:
  ObserverToken() = default;
  ~ObserverToken();
  ObserverToken(ObserverToken&& other) noexcept;
  ObserverToken& operator=(ObserverToken&& other) noexcept;
  ObserverToken(const ObserverToken&) = delete;
  ObserverToken& operator=(const ObserverToken&) = delete;
  void reset();
  bool isActive() const { return id_ != 0; }

 private:
  friend class NotificationCenter;
  ObserverToken(NotificationCenter* center, std::uint64_t id) : center_(center), id_(id) {}
  NotificationCenter* center_ = nullptr;
  std::uint64_t id_ = 0;
};

class NotificationCenter {
 public:
  static NotificationCenter& defaultCenter();

  // `sender` nullptr: every notification of that name.
  [[nodiscard]] ObserverToken addObserver(const std::string& name,
                                          std::function<void(const Notification&)> handler,
                                          const void* sender = nullptr);
  // Delivers synchronously, in registration order, to the observers registered when it starts
  // and still registered when their turn comes.
  void post(const std::string& name, std::shared_ptr<void> object = nullptr,
            Record userInfo = nullptr);
  size_t observerCount(const std::string& name) const;

 private:
  friend class ObserverToken;
  void remove(std::uint64_t id);
  struct Observer {
    std::uint64_t id;
    std::string name;
    const void* sender;
    std::shared_ptr<std::function<void(const Notification&)>> handler;
  };
  mutable std::recursive_mutex mutex_;
  std::vector<Observer> observers_;
  std::uint64_t nextId_ = 1;
};

}  // namespace kit
