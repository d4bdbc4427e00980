/*
 * Installs the registry's post opener, which presents a fresh posting screen, animated, from the
 * asking screen without reading the ask; a null screen only logs a warning.
 */
#include "app/PostScreenOpener.h"

#include "common/ScreenRegistry.h"
#include "kit/foundation/Log.h"
#include "post/PostViewController.h"

namespace mirthly {

void registerPostScreenOpener() {
  ScreenRegistry::shared().setPostOpener(
      [](const std::shared_ptr<kit::ViewController>& from, const PostScreenAsk&) {
        if (!from) {
          kit::log::warning("post: no screen to present the posting screen from");
          return;
        }
        from->presentViewController(PostViewController::create(), true);
      });
}

}  // namespace mirthly
