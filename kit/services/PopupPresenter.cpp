#include "kit/services/PopupPresenter.h"

#include <map>

#include "kit/foundation/SharedState.h"

namespace kit {

namespace {

std::map<std::weak_ptr<ViewController>, std::shared_ptr<ViewController>, std::owner_less<>>&
shown() {
  static std::map<std::weak_ptr<ViewController>, std::shared_ptr<ViewController>, std::owner_less<>>
      entries;
  return entries;
}

// Popups still held for their screens are let go.
[[maybe_unused]] const bool registered =
    SharedState::registerReset("PopupPresenter", [] { shown().clear(); });

void pruneGoneScreens() {
  std::erase_if(shown(), [](const auto& entry) { return entry.first.expired(); });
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
                                                std::function<void()> completion) {
  if (!presenting || !popup) {
    if (completion) completion();
    return;
  }
  pruneGoneScreens();
  auto& entries = shown();
  if (auto it = entries.find(presenting); it != entries.end()) {
    if (it->second != popup && it->second->isViewLoaded())
      it->second->view()->removeFromSuperview();
    entries.erase(it);
  }
  const std::shared_ptr<View> source = sourceView(presenting);
  const std::shared_ptr<View>& view = popup->view();
  const Rect b = source->bounds();
  const Size size = view->frame().size;
  view->setFrame(Rect(b.x() + (b.width() - size.width) / 2, b.y() + (b.height() - size.height) / 2,
                      size.width, size.height));
  view->setAlpha(0);
  source->addSubview(view);
  entries[presenting] = popup;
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
  std::shared_ptr<ViewController> popup = std::move(it->second);
  entries.erase(it);
  std::shared_ptr<View> view = popup->view();
  View::animate(
      fadeDuration, [view] { view->setAlpha(0); },
      [popup, view, completion = std::move(completion)](bool) {
        // A later presentation of the same controller may have taken the view back.
        if (view->alpha() == 0) view->removeFromSuperview();
        if (completion) completion();
      });
}

std::shared_ptr<ViewController> PopupPresenter::popupViewController(
    const std::shared_ptr<ViewController>& presenting) {
  pruneGoneScreens();
  auto it = presenting ? shown().find(presenting) : shown().end();
  return it == shown().end() ? nullptr : it->second;
}

}  // namespace kit
