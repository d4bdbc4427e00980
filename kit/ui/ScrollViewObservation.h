#pragma once
// Observers of a scroll view's content offset or content size. Every set of the property calls
// every observer registered when it starts and still registered when its turn comes, even when a
// handler sets the property again (the inner round runs first, in full). An observation ends
// when its token is destroyed or reset, or when the scroll view goes away, whichever comes first.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kit {

class ScrollView;

class ScrollViewObserverList {
 public:
  using Handler = std::function<void(ScrollView& scrollView)>;

  std::uint64_t add(Handler handler);
  void remove(std::uint64_t id);
  void notify(ScrollView& scrollView);
  void clear();
  size_t count() const { return entries_.size(); }

 private:
  struct Entry {
    std::uint64_t id;
    std::shared_ptr<Handler> handler;
  };
  std::vector<Entry> entries_;
  std::uint64_t nextId_ = 1;
};

class ScrollViewObservation {
 public:
  ScrollViewObservation() = default;
  ScrollViewObservation(std::weak_ptr<ScrollViewObserverList> list, std::uint64_t id)
      : list_(std::move(list)), id_(id) {}
  ~ScrollViewObservation() { reset(); }
  ScrollViewObservation(ScrollViewObservation&& other) noexcept;
  ScrollViewObservation& operator=(ScrollViewObservation&& other) noexcept;
  ScrollViewObservation(const ScrollViewObservation&) = delete;
  ScrollViewObservation& operator=(const ScrollViewObservation&) = delete;

  void reset();
  // False once reset or once the scroll view is gone.
  bool isActive() const;

 private:
  std::weak_ptr<ScrollViewObserverList> list_;
  std::uint64_t id_ = 0;
};

}  // namespace kit
