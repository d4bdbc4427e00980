#pragma once
// One list of the resets of every process-wide object (shared instances, caches, registries,
// process-wide settings), so a test can start from the state a fresh process has. Production
// code never runs them; kit::testing::SharedStateScope does, before and after every test.
//
// An object that lives for the whole process registers its reset where it is made, in the same
// source file, once:
//
//   ImageCache& ImageCache::shared() {
//     static ImageCache cache;
//     static const bool registered = kit::SharedState::registerReset("ImageCache", [] {
//       ImageCache::shared().removeAllImages();
//     });
//     (void)registered;
//     return cache;
//   }
//
// or, for file-scope state that has no accessor, at namespace scope:
//
//   const bool registered = kit::SharedState::registerReset("Toast", [] { ... });
//
// A reset brings the object back to how the first use in a new process finds it: it drops what
// earlier callers stored, cancels what they started and unhooks what they installed, and keeps
// the object usable (references to it stay valid). Resets run on the main thread, newest
// registration first, so an object made on top of others (a loader over its cache) is reset
// before the objects it uses.

#include <functional>
#include <string>
#include <vector>

namespace kit {

class SharedState {
 public:
  // Adds `reset` under `name` (for messages); returns true so it can initialise a static.
  // Thread-safe; a reset registered while resetAll() runs waits for the next run.
  static bool registerReset(std::string name, std::function<void()> reset);
  // Runs every registered reset, newest first.
  static void resetAll();
  // The names of the registered resets, oldest first.
  static std::vector<std::string> registeredNames();
};

}  // namespace kit
