#include "app/ViewController.h"

#include "kit/ui/Color.h"

namespace mirthly {

void ViewController::viewDidLoad() {
  view()->setBackgroundColor(kit::Color::white());
  std::weak_ptr<kit::ViewController> weakSelf = weak_from_this();
  updateUIObserver_ = kit::NotificationCenter::defaultCenter().addObserver(
      kUpdateUINotification, [weakSelf](const kit::Notification&) {
        if (auto self = std::static_pointer_cast<ViewController>(weakSelf.lock())) {
          self->updateUI();
        }
      });
}

void ViewController::updateUI() {
  // The navigation bar, the channel tabs and the campaign notice arrive with the root screen's
  // own build; until then the screen stays blank.
}

}  // namespace mirthly
