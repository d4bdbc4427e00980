/*
 * Holds one opener per screen kind in a single process-wide registry. Each open call runs the
 * registered opener with the asking screen and the ask, or logs and returns false when none is
 * set. The registry is emptied through SharedState's reset hook.
 */
#include "common/ScreenRegistry.h"

#include <string>

#include "kit/foundation/Log.h"
#include "kit/foundation/SharedState.h"

namespace mirthly {

ScreenRegistry& ScreenRegistry::shared() {
  // Created on first use; the static flag below registers the reset hook exactly once, on that
  // same first call.
  static ScreenRegistry registry;
  [[maybe_unused]] static const bool registered =
      kit::SharedState::registerReset("ScreenRegistry", [] { registry.reset(); });
  return registry;
}

void ScreenRegistry::setDetailOpener(Opener<DetailScreenAsk> opener) {
  detail_ = std::move(opener);
}
void ScreenRegistry::setVideoOpener(Opener<VideoScreenAsk> opener) { video_ = std::move(opener); }
void ScreenRegistry::setTagOpener(Opener<TagScreenAsk> opener) { tag_ = std::move(opener); }
void ScreenRegistry::setWebOpener(Opener<WebScreenAsk> opener) { web_ = std::move(opener); }
void ScreenRegistry::setPostOpener(Opener<PostScreenAsk> opener) { post_ = std::move(opener); }
void ScreenRegistry::setPhotoBrowserOpener(std::function<void(const PhotoBrowserAsk&)> opener) {
  photoBrowser_ = std::move(opener);
}

template <typename Ask>
bool ScreenRegistry::open(const Opener<Ask>& opener, const char* screen,
                          const std::shared_ptr<kit::ViewController>& from, const Ask& ask) {
  // An empty opener (never set, or cleared by reset) is not called: the ask is logged with the
  // screen's name and dropped.
  if (!opener) {
    kit::log::info(std::string("No screen is registered for ") + screen + "; nothing opens");
    return false;
  }
  // A copy: the opener may replace itself while it runs.
  Opener<Ask> run = opener;
  run(from, ask);
  // True means only that an opener was called, not that a screen appeared.
  return true;
}

bool ScreenRegistry::openDetail(const std::shared_ptr<kit::ViewController>& from,
                                const DetailScreenAsk& ask) {
  return open(detail_, "the detail screen", from, ask);
}
bool ScreenRegistry::openVideo(const std::shared_ptr<kit::ViewController>& from,
                               const VideoScreenAsk& ask) {
  return open(video_, "the video page", from, ask);
}
bool ScreenRegistry::openTag(const std::shared_ptr<kit::ViewController>& from,
                             const TagScreenAsk& ask) {
  return open(tag_, "the tag page", from, ask);
}
bool ScreenRegistry::openWeb(const std::shared_ptr<kit::ViewController>& from,
                             const WebScreenAsk& ask) {
  return open(web_, "the web page", from, ask);
}
bool ScreenRegistry::openPost(const std::shared_ptr<kit::ViewController>& from,
                              const PostScreenAsk& ask) {
  return open(post_, "the posting screen", from, ask);
}

bool ScreenRegistry::openPhotoBrowser(const PhotoBrowserAsk& ask) {
  // Follows the same rule as open, but the viewer takes no asking screen.
  if (!photoBrowser_) {
    kit::log::info("photo viewer: no viewer is registered; the long picture stays in its row");
    return false;
  }
  // A copy: the opener may replace itself while it runs.
  auto run = photoBrowser_;
  run(ask);
  return true;
}

// Each member is set to an empty function, so every later open call logs and returns false until
// openers are registered again.
void ScreenRegistry::reset() {
  detail_ = nullptr;
  video_ = nullptr;
  tag_ = nullptr;
  web_ = nullptr;
  post_ = nullptr;
  photoBrowser_ = nullptr;
}

}  // namespace mirthly
