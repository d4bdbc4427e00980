#pragma once
// A callback that must not keep its owner alive and must not run into an owner that is gone:
//
//   timer_ = Timer::scheduledTimer(2, true, kit::weakly(this, [](Reachability& self) {
//     self.check();
//   }));
//   button->addTarget(kit::weakly(this, [](AlertView& self, Control&) { self.dismiss(); }),
//                     ControlEventTouchUpInside);
//
// The callback holds its owner weakly; when called it locks the owner and, if still alive, calls
// `f` with the owner (as the class `weakly` was given, cast down from whatever class handed out
// the shared pointer) followed by the callback's own arguments. Otherwise it does nothing.
// `weakly(this, ...)` needs the object to be held by a std::shared_ptr already (not from inside
// its constructor).

#include <memory>
#include <type_traits>
#include <utility>

namespace kit {

template <typename T, typename F>
auto weakly(const std::shared_ptr<T>& self, F f) {
  return [weak = std::weak_ptr<T>(self), f = std::move(f)](auto&&... args) mutable {
    if (std::shared_ptr<T> strong = weak.lock()) f(*strong, std::forward<decltype(args)>(args)...);
  };
}

// `self` derives from std::enable_shared_from_this (directly or through a base such as View).
template <typename T, typename F>
auto weakly(T* self, F f) {
  return weakly(std::static_pointer_cast<T>(self->shared_from_this()), std::move(f));
}

}  // namespace kit
