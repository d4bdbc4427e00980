/*
 * Installs the registry's detail opener, which builds a detail screen for the ask's content id,
 * type and index, gives it the ask's delegate and pushes it, animated, on the asking screen's
 * navigation stack.
 */
#include "app/DetailScreenOpener.h"

#include "common/ScreenRegistry.h"
#include "detail/DetailViewController.h"
#include "kit/foundation/Log.h"
#include "kit/ui/NavigationController.h"

namespace mirthly {

void registerDetailScreenOpener() {
  ScreenRegistry::shared().setDetailOpener(
      [](const std::shared_ptr<kit::ViewController>& from, const DetailScreenAsk& ask) {
        auto navigation = from ? from->navigationController() : nullptr;
        // A null asking screen and one outside any navigation stack both end here with a warning,
        // and nothing opens.
        if (!navigation) {
          kit::log::warning("detail: the asking screen has no navigation controller");
          return;
        }
        auto detail = DetailViewController::create(ask.contentId, ask.type, ask.index);
        detail->setDelegate(ask.delegate);
        navigation->pushViewController(detail, true);
      });
}

}  // namespace mirthly
