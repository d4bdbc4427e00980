#include "cells/PhotoBrowserOpener.h"

#include "kit/foundation/Log.h"

namespace mirthly {

namespace {

PhotoBrowserOpener::Opener& opener() {
  static PhotoBrowserOpener::Opener instance;
  return instance;
}

}  // namespace

void PhotoBrowserOpener::setOpener(Opener newOpener) { opener() = std::move(newOpener); }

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
