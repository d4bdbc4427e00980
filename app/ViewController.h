#pragma once
// The root screen: the root of the application's navigation controller. It stays a blank white
// view under the splash cover until "updateUI" says the splash is over; then it builds itself.

#include <memory>

#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/ViewController.h"

namespace mirthly {

class ViewController : public kit::ViewController {
 public:
  // Posted by the application delegate once the splash is over.
  static constexpr const char* kUpdateUINotification = "updateUI";

  ViewController() = default;

  // White background; starts observing "updateUI" (any sender), so the observer is in place
  // before the splash can end.
  void viewDidLoad() override;

  // Builds the screen once the splash is over.
  void updateUI();

 private:
  kit::ObserverToken updateUIObserver_;
};

}  // namespace mirthly
