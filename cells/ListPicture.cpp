/*
 * Loads a row's media picture through the web image loader and lets only the newest request touch
 * the views. Each load takes the next number from a shared counter, and its callbacks act only
 * while that number is still current. So a late progress or completion report from a row's earlier
 * record never shows the waiting picture or swaps the image. `clear` bumps the counter too, which
 * retires any pending load.
 */
#include "cells/ListPicture.h"

#include "cells/ContentRecord.h"

#include "kit/foundation/Dispatch.h"
#include "kit/media/WebImage.h"

namespace mirthly {

void ListPicture::load(const std::shared_ptr<kit::ImageView>& box,
                       const std::shared_ptr<kit::ImageView>& placeholder, const std::string& path,
                       bool stillFrame) {
  // An empty path makes no request: `clear` retires any running load and the waiting picture stays
  // hidden.
  if (path.empty()) {
    clear(box);
    placeholder->setHidden(true);
    return;
  }
  const std::string address = ContentRecord::imageAddress(path);
  // Example: record A's load takes 1 and record B's takes 2. When A's completion arrives late it
  // reads 2, not 1, and returns without touching the views.
  const unsigned long generation = ++*generation_;
  // Weak, so the callbacks do not keep the counter alive. Once this `ListPicture` is gone, `lock`
  // fails and every late report is dropped.
  std::weak_ptr<unsigned long> current = generation_;
  std::weak_ptr<kit::ImageView> weakPlaceholder = placeholder;
  std::weak_ptr<kit::ImageView> weakBox = box;
  kit::setImageWithURL(
      box, address, nullptr, kit::ImageLoadRetryFailed,
      [current, generation, weakPlaceholder](std::int64_t, std::int64_t) {
        // Reported on the network thread; the view changes on the main one.
        kit::dispatch::main().async([current, generation, weakPlaceholder] {
          auto now = current.lock();
          auto view = weakPlaceholder.lock();
          // Shows the waiting picture only for the load still current; a progress report queued
          // before a newer load started is ignored here.
          if (now && view && *now == generation) view->setHidden(false);
        });
      },
      [current, generation, weakPlaceholder, weakBox, stillFrame](
          const kit::ImagePtr& image, const kit::HttpError*, kit::ImageCacheType,
          const std::string&) {
        auto now = current.lock();
        // The waiting picture hides for a null image as well, so a failed load ends like a
        // finished one.
        if (!now || *now != generation) return;
        if (auto view = weakPlaceholder.lock()) view->setHidden(true);
        // Only an animated result is cut to its first frame; a still image stays as the loader set
        // it.
        if (stillFrame && image && image->isAnimated()) {
          if (auto view = weakBox.lock()) view->setImage(image->images().front());
        }
      });
}

void ListPicture::clear(const std::shared_ptr<kit::ImageView>& box) {
  // The counter is bumped before cancelling, so callbacks of the cancelled load that are already
  // queued find a newer number and do nothing.
  ++*generation_;
  kit::cancelCurrentImageLoad(box);
  box->setImage(nullptr);
}

}  // namespace mirthly
