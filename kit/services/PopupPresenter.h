#pragma once
// Lays a controller's full-screen view (a card over its own dimmed background) centred over the
// presenting screen's topmost parent view, fading it in over 0.35 seconds; dismissing fades it
// out over 0.35 seconds and then removes it. The presenter keeps the popup controller alive while
// its view is up, and with it the popup's owner when one is given: the object that answers the
// popup's buttons, when it would otherwise go before the popup does.

#include <functional>
#include <memory>

#include "kit/ui/ViewController.h"

namespace kit {

class PopupPresenter {
 public:
  static constexpr double fadeDuration = 0.35;

  // A popup still up over the same screen is replaced at once (removed without a fade), so two
  // cards never stack; its owner is let go. `completion` runs when the fade-in ends. `owner` is
  // kept until the popup is dismissed (to the end of its fade) or replaced.
  static void presentPopupViewController(const std::shared_ptr<ViewController>& presenting,
                                         const std::shared_ptr<ViewController>& popup,
                                         std::function<void()> completion = {},
                                         std::shared_ptr<void> owner = nullptr);
  // Fades the popup out and removes it. Nothing happens when the screen presents none, also for
  // a second dismissal while the first one is still fading. `completion` runs after the removal
  // (at once when there is nothing to dismiss).
  static void dismissPopupViewController(const std::shared_ptr<ViewController>& presenting,
                                         std::function<void()> completion = {});
  // The popup up over `presenting` (not counting one that is fading out); null when none.
  static std::shared_ptr<ViewController> popupViewController(
      const std::shared_ptr<ViewController>& presenting);

  // The view popups are laid over: the view of the topmost parent controller of `presenting`.
  static std::shared_ptr<View> sourceView(const std::shared_ptr<ViewController>& presenting);
};

}  // namespace kit
