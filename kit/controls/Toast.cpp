/*
 * Shows short messages on the key window one at a time and keeps a bounded history of every
 * message asked for. Module statics hold that history and a weak pointer to the toast on screen.
 * show records the entry, removes the old toast, then builds, sizes and adds the new one and
 * schedules its fade and removal through a DelayedCall the toast owns. A registered reset clears
 * both statics.
 */
#include "kit/controls/Toast.h"

#include <algorithm>

#include "kit/foundation/DelayedCall.h"
#include "kit/foundation/SharedState.h"
#include "kit/media/NamedImages.h"
#include "kit/ui/Application.h"
#include "kit/ui/Window.h"

namespace kit {

namespace {

constexpr double kPadding = 12;
constexpr double kImageSide = 30;
constexpr double kGap = 6;

// Function-local statics exist on first use, whatever the order of static initialisation.
std::deque<Toast::Entry>& entries() {
  static std::deque<Toast::Entry> all;
  return all;
}

// Held weakly, so this pointer does not keep a toast alive after it leaves the window.
std::weak_ptr<Toast>& showing() {
  static std::weak_ptr<Toast> toast;
  return toast;
}

// No history and no toast on screen, as in a new process.
[[maybe_unused]] const bool registered = SharedState::registerReset("Toast", [] {
  entries().clear();
  if (auto toast = showing().lock()) toast->removeFromSuperview();
  showing().reset();
});

}  // namespace

Toast::Toast(std::string imageName, std::string message)
    : imageName_(std::move(imageName)), message_(std::move(message)) {}

// Subviews are added once the toast is owned by a shared pointer: a view links its subviews back
// to itself weakly, which it cannot do from inside its constructor.
void Toast::build() {
  setBackgroundColor(Color::black().withAlpha(0.8));
  layer()->setCornerRadius(8);
  layer()->setMasksToBounds(true);
  // A toast never takes a touch from the screen under it.
  setUserInteractionEnabled(false);
  label_ = Label::create();
  label_->setText(message_);
  label_->setFont(Font::systemFont(15));
  label_->setTextColor(Color::white());
  label_->setTextAlignment(TextAlignment::Center);
  label_->setNumberOfLines(0);
  label_->setLineBreakMode(LineBreakMode::WordWrapping);
  addSubview(label_);
  if (!imageName_.empty()) {
    imageView_ = ImageView::create();
    imageView_->setImage(imageNamed(imageName_));
    imageView_->setContentMode(ContentMode::ScaleAspectFit);
    addSubview(imageView_);
  }
}

void Toast::layoutIn(const Rect& area) {
  // The text width leaves 80 points of window margin plus padding, but never drops below 40. A
  // 320-wide window gives 320 - 80 - 24 = 216.
  const double maxText = std::max(40.0, area.width() - 80 - 2 * kPadding);
  const Size text = label_->sizeThatFits({maxText, area.height()});
  // With an image, the box is at least as wide as the image, so a very short message still sits
  // centred under it.
  const double contentWidth = std::max(text.width, imageView_ ? kImageSide : 0.0);
  double y = kPadding;
  const double width = contentWidth + 2 * kPadding;
  if (imageView_) {
    imageView_->setFrame(Rect((width - kImageSide) / 2, y, kImageSide, kImageSide));
    y += kImageSide + kGap;
  }
  label_->setFrame(Rect(kPadding, y, contentWidth, text.height));
  const double height = y + text.height + kPadding;
  // Centred on the area, which in show() is the window's bounds.
  setFrame(Rect(area.midX() - width / 2, area.midY() - height / 2, width, height));
}

std::shared_ptr<Toast> Toast::show(std::string_view imageName, std::string_view message) {
  auto& all = entries();
  // Recorded before the window check, so a message with no window to show on still enters the
  // history. Entries past historySize drop from the front.
  all.push_back({std::string(imageName), std::string(message)});
  while (all.size() > historySize) all.pop_front();

  if (auto old = showing().lock()) old->removeFromSuperview();
  std::shared_ptr<Window> window = Application::shared().keyWindow();
  if (!window) return nullptr;

  auto toast = std::make_shared<Toast>(std::string(imageName), std::string(message));
  toast->build();
  toast->layoutIn(window->bounds());
  window->addSubview(toast);
  showing() = toast;
  std::weak_ptr<Toast> weak = toast;
  // The toast holds this call, so the lambda captures it weakly; a strong capture would make a
  // reference cycle.
  toast->hide_ = DelayedCall(displaySeconds, [weak] {
    auto self = weak.lock();
    if (!self) return;
    View::animate(
        fadeSeconds, [self] { self->setAlpha(0); },
        [weak](bool) {
          // Skips a toast that no longer exists by the end of the fade.
          if (auto gone = weak.lock()) gone->removeFromSuperview();
        });
  });
  return toast;
}

const std::deque<Toast::Entry>& Toast::history() { return entries(); }

std::string Toast::lastMessage() {
  return entries().empty() ? std::string() : entries().back().message;
}

void Toast::clearHistory() { entries().clear(); }

std::shared_ptr<Toast> Toast::current() {
  auto toast = showing().lock();
  // A toast that has left its window is not current, even while something still holds it.
  return toast && toast->superview() ? toast : nullptr;
}

}  // namespace kit
