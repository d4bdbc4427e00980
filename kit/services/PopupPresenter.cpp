#include "kit/services/PopupPresenter.h"

#include <map>
#include <vector>

#include "kit/foundation/SharedState.h"

namespace kit {

namespace {

struct Shown {
  std::shared_ptr<ViewController> popup;
  std::shared_ptr<void> owner;
};

std::map<std::weak_ptr<ViewController>, Shown, std::owner_less<>>& shown() {
  static std::map<std::weak_ptr<ViewController>, Shown, std::owner_less<>> entries;
  return entries;
}

// Popups still held for their screens are let go.
[[maybe_unused]] const bool registered = SharedState::registerReset("PopupPresenter", [] {
  // Owners going may come back here: the table is empty before they go.
  auto gone = std::move(shown());
  shown().clear();
});

void pruneGoneScreens() {
  std::vector<Shown> gone;
  for (auto it = shown().begin(); it != shown().end();) {
    if (it->first.expired()) {
      gone.push_back(std::move(it->second));
      it = shown().erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

std::shared_ptr<View> PopupPresenter::sourceView(
    const std::shared_ptr<ViewController>& presenting) {
  if (!presenting) return nullptr;
  std::shared_ptr<ViewController> top = presenting;
  while (auto parent = top->parentViewController()) top = parent;
  return top->view();
}

void PopupPresenter::presentPopupViewController(const std::shared_ptr<ViewController>& presenting,
                                                const std::shared_ptr<ViewController>& popup,
                                                std::function<void()> completion,
                                                std::shared_ptr<void> owner) {
  if (!presenting || !popup) {
    if (completion) completion();
    return;
  }
  pruneGoneScreens();
  auto& entries = shown();
  // The replaced entry goes last, after the table is whole again: its owner may go with it.
  Shown replaced;
  if (auto it = entries.find(presenting); it != entries.end()) {
    replaced = std::move(it->second);
    entries.erase(it);
    if (replaced.popup != popup && replaced.popup->isViewLoaded())
      replaced.popup->view()->removeFromSuperview();
  }
  const std::shared_ptr<View> source = sourceView(presenting);
  const std::shared_ptr<View>& view = popup->view();
  const Rect b = source->bounds();
  const Size size = view->frame().size;
  view->setFrame(Rect(b.x() + (b.width() - size.width) / 2, b.y() + (b.height() - size.height) / 2,
                      size.width, size.height));
  view->setAlpha(0);
  source->addSubview(view);
  entries[presenting] = Shown{popup, std::move(owner)};
  View::animate(
      fadeDuration, [view] { view->setAlpha(1); },
      [completion = std::move(completion)](bool) {
        if (completion) completion();
      });
}

void PopupPresenter::dismissPopupViewController(const std::shared_ptr<ViewController>& presenting,
                                                std::function<void()> completion) {
  pruneGoneScreens();
  auto& entries = shown();
  auto it = presenting ? entries.find(presenting) : entries.end();
  if (it == entries.end()) {
    if (completion) completion();
    return;
  }
  // Out of the table at once: a second dismissal during the fade finds nothing to do.
  Shown entry = std::move(it->second);
  entries.erase(it);
  std::shared_ptr<View> view = entry.popup->view();
  View::animate(
      fadeDuration, [view] { view->setAlpha(0); },
      [popup = std::move(entry.popup), owner = std::move(entry.owner), view,
       completion = std::move(completion)](bool) {
        // A later presentation of the same controller may have taken the view back.
        if (view->alpha() == 0) view->removeFromSuperview();
        if (completion) completion();
      });
}

std::shared_ptr<ViewController> PopupPresenter::popupViewController(
    const std::shared_ptr<ViewController>& presenting) {
  pruneGoneScreens();
  auto it = presenting ? shown().find(presenting) : shown().end();
  return it == shown().end() ? nullptr : it->second.popup;
}

}  // namespace kit
