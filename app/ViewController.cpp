#include "app/ViewController.h"

#include "kit/foundation/Weakly.h"
#include "kit/ui/Color.h"

namespace mirthly {

void ViewController::viewDidLoad() {
  view()->setBackgroundColor(kit::Color::white());
  updateUIObserver_ = kit::NotificationCenter::defaultCenter().addObserver(
      kUpdateUINotification,
      kit::weakly(this, [](ViewController& self, const kit::Notification&) { self.updateUI(); }));
}

void ViewController::updateUI() {
  // The navigation bar, the channel tabs and the campaign notice arrive with the root screen's
  // own build; until then the screen stays blank.
}

}  // namespace mirthly
