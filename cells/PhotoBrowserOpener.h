#pragma once
// How a picture row opens the full-screen photo viewer on a long picture: the row asks here
// with what the viewer is made from, and the viewer registers itself as the opener. Without an
// opener the ask only logs a line, so a tap on a long picture does nothing yet.

#include <functional>
#include <memory>

#include "cells/GlimPhotoBrowserDelegate.h"
#include "kit/ui/View.h"

namespace mirthly {

struct PhotoBrowserAsk {
  // The view whose picture shows first and whose rectangle the viewer zooms from.
  std::weak_ptr<kit::View> sourceImagesContainerView;
  long imageCount = 1;
  long currentImageIndex = 0;
  std::weak_ptr<GlimPhotoBrowserDelegate> delegate;
};

class PhotoBrowserOpener {
 public:
  using Opener = std::function<void(const PhotoBrowserAsk& ask)>;

  PhotoBrowserOpener() = delete;
  static void setOpener(Opener opener);
  // Whether an opener took the ask.
  static bool open(const PhotoBrowserAsk& ask);
};

}  // namespace mirthly
