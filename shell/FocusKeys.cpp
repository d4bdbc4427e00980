#include "shell/FocusKeys.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "kit/ui/TextInput.h"
#include "kit/ui/Window.h"

namespace mirthly::shell {

namespace {

bool shown(const kit::View& view) { return !view.isHidden() && view.alpha() > 0.01; }

void collect(const std::shared_ptr<kit::View>& view, std::vector<std::shared_ptr<kit::View>>& out) {
  if (!shown(*view)) return;
  if (view->usesKeyboard() && view->canBecomeFirstResponder() && kit::TextInput::of(view.get())) {
    out.push_back(view);
  }
  for (const auto& sub : view->subviews()) collect(sub, out);
}

}  // namespace

void FocusKeys::escape(kit::Window& window) {
  if (auto responder = window.firstResponder()) responder->resignFirstResponder();
}

std::vector<std::shared_ptr<kit::View>> FocusKeys::textInputs(kit::Window& window) {
  // The front screen: the topmost shown view of the window that takes touches (a presented
  // screen lies above the one it covers; a toast lets touches through and is none).
  std::shared_ptr<kit::View> front;
  for (const auto& sub : window.subviews()) {
    if (shown(*sub) && sub->isUserInteractionEnabled()) front = sub;
  }
  std::vector<std::shared_ptr<kit::View>> inputs;
  if (front) collect(front, inputs);
  // Inputs hidden by an ancestor are left out above; those outside the window cannot be reached.
  const kit::Rect bounds = window.bounds();
  std::erase_if(inputs, [&](const std::shared_ptr<kit::View>& v) {
    return !bounds.intersects(v->convertRectTo(v->bounds(), nullptr));
  });
  std::stable_sort(inputs.begin(), inputs.end(), [](const auto& a, const auto& b) {
    const kit::Rect ra = a->convertRectTo(a->bounds(), nullptr);
    const kit::Rect rb = b->convertRectTo(b->bounds(), nullptr);
    // Inputs whose tops are within a point of each other stand on one row.
    if (std::abs(ra.y() - rb.y()) >= 1) return ra.y() < rb.y();
    return ra.x() < rb.x();
  });
  return inputs;
}

void FocusKeys::tab(kit::Window& window, bool backward) {
  const auto inputs = textInputs(window);
  if (inputs.empty()) return;
  const auto active = window.firstResponder();
  const auto at = std::find(inputs.begin(), inputs.end(), active);
  if (at == inputs.end()) {
    (backward ? inputs.back() : inputs.front())->becomeFirstResponder();
    return;
  }
  if (backward && at != inputs.begin()) (*(at - 1))->becomeFirstResponder();
  if (!backward && at + 1 != inputs.end()) (*(at + 1))->becomeFirstResponder();
}

}  // namespace mirthly::shell
