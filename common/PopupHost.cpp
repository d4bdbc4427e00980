
/*
 * Picks the view pop-ups are added to: first the delegate window's root screen, then the given
 * view's window's root screen, then the view itself.
 */
#include "common/PopupHost.h"
#include "kit/ui/Application.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

namespace mirthly {

std::shared_ptr<kit::View> PopupHost::forView(const std::shared_ptr<kit::View>& view) {
  if (auto delegate = kit::Application::shared().delegate()) {
    if (auto window = delegate->window()) {
      if (auto root = window->rootViewController()) return root->view();
    }
  }
  // Reached when the delegate has no window or root screen; a null view ends as null, so show adds
  // nothing.
  if (view && view->window()) {
    if (auto root = view->window()->rootViewController()) return root->view();
  }
  return view;
}

void PopupHost::show(const std::shared_ptr<kit::View>& popup,
                     const std::shared_ptr<kit::View>& view) {
  if (auto host = forView(view)) host->addSubview(popup);
}

}  // namespace mirthly
