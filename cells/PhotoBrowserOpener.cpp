/*
 * Holds a single process-wide opener for the photo viewer. `open` forwards an ask to it and
 * reports whether one was registered, logging instead when none is.
 */
#include "cells/PhotoBrowserOpener.h"

#include "kit/foundation/Log.h"
#include "kit/foundation/SharedState.h"

namespace mirthly {

namespace {

PhotoBrowserOpener::Opener& opener() {
  static PhotoBrowserOpener::Opener instance;
  // Registered once, on first use. A shared-state reset empties the opener, and later asks then
  // only log.
  [[maybe_unused]] static const bool registered =
      kit::SharedState::registerReset("PhotoBrowserOpener", [] { instance = nullptr; });
  return instance;
}

}  // namespace

void PhotoBrowserOpener::setOpener(Opener newOpener) { opener() = std::move(newOpener); }

// Returns false when no opener is set, so the caller knows the ask went nowhere.
bool PhotoBrowserOpener::open(const PhotoBrowserAsk& ask) {
  if (!opener()) {
    kit::log::info("photo viewer: no viewer is registered; the long picture stays in its row");
    return false;
  }
  // A copy: the opener may replace itself while it runs.
  Opener current = opener();
  current(ask);
  return true;
}

}  // namespace mirthly
