#include "kit/ui/AlertView.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "kit/foundation/SharedState.h"
#include "kit/foundation/Strings.h"
#include "kit/foundation/Weakly.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/Window.h"

namespace kit {

namespace {

std::vector<std::shared_ptr<AlertView>>& shown() {
  static std::vector<std::shared_ptr<AlertView>> list;
  // Alerts still up when a reset comes are dropped without telling their delegates.
  [[maybe_unused]] static const bool registered =
      SharedState::registerReset("AlertView::visibleAlerts", [] { list.clear(); });
  return list;
}

constexpr double kPanelWidth = 270;
constexpr double kButtonHeight = 44;
// The panel keeps this far from the window's top and bottom edges (the status bar's height).
constexpr double kScreenMargin = 20;
// Texts are shown up to this many UTF-16 units: what a member can read in an alert, and a bound
// on the cost of laying out a text that a server made as long as it liked.
constexpr size_t kMaxShownUnits = 4000;
constexpr int kTextAreaTag = 3;

std::string shownText(const std::string& text) {
  if (text.size() <= kMaxShownUnits) return text;  // bytes ≥ UTF-16 units
  if (utf16Length(text) <= kMaxShownUnits) return text;
  return utf16Prefix(text, kMaxShownUnits - 1) + "…";
}

}  // namespace

AlertView::AlertView(std::string title, std::string message,
                     std::weak_ptr<AlertViewDelegate> delegate,
                     std::optional<std::string> cancelButtonTitle,
                     std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), message_(std::move(message)), delegate_(std::move(delegate)) {
  if (cancelButtonTitle) {
    hasCancel_ = true;
    buttonTitles_.push_back(*cancelButtonTitle);
  }
  for (auto& t : otherButtonTitles) buttonTitles_.push_back(std::move(t));
  setBackgroundColor(Color::fromWhite(0, 0.4));
}

std::shared_ptr<AlertView> AlertView::create(std::string title, std::string message,
                                             std::weak_ptr<AlertViewDelegate> delegate,
                                             std::optional<std::string> cancelButtonTitle,
                                             std::vector<std::string> otherButtonTitles) {
  return std::make_shared<AlertView>(std::move(title), std::move(message), std::move(delegate),
                                     std::move(cancelButtonTitle), std::move(otherButtonTitles));
}

std::string AlertView::buttonTitleAtIndex(long index) const {
  if (index < 0 || index >= numberOfButtons()) return {};
  return buttonTitles_[static_cast<size_t>(index)];
}

long AlertView::addButtonWithTitle(std::string title) {
  buttonTitles_.push_back(std::move(title));
  return numberOfButtons() - 1;
}

void AlertView::show() {
  if (visible_) return;
  auto window = Application::shared().keyWindow();
  if (!window) return;
  visible_ = true;
  shown().push_back(std::static_pointer_cast<AlertView>(shared_from_this()));
  setFrame(window->bounds());
  build();
  window->endEditing(true);
  window->addSubview(shared_from_this());
}

void AlertView::build() {
  if (panel_) panel_->removeFromSuperview();
  panel_ = std::make_shared<View>();
  panel_->setBackgroundColor(Color::fromWhite(0.97));
  panel_->layer()->setCornerRadius(7);
  panel_->setClipsToBounds(true);
  auto titleLabel = std::make_shared<Label>();
  titleLabel->setFont(Font::boldSystemFont(17));
  titleLabel->setTextAlignment(TextAlignment::Center);
  titleLabel->setNumberOfLines(0);
  titleLabel->setText(shownText(title_));
  titleLabel->setTag(1);
  auto messageLabel = std::make_shared<Label>();
  messageLabel->setFont(Font::systemFont(13));
  messageLabel->setTextAlignment(TextAlignment::Center);
  messageLabel->setNumberOfLines(0);
  messageLabel->setText(shownText(message_));
  messageLabel->setTag(2);
  // Title and message scroll between the panel's top and its buttons when they are taller than
  // the room the window leaves: the buttons stay on the screen whatever the texts. The area
  // clips what it holds, so lines scrolled out of it are not drawn over the buttons.
  auto textArea = ScrollView::create();
  textArea->setTag(kTextAreaTag);
  textArea->setAlwaysBounceVertical(false);
  textArea->setClipsToBounds(true);
  textArea->addSubview(titleLabel);
  textArea->addSubview(messageLabel);
  panel_->addSubview(textArea);
  for (long i = 0; i < numberOfButtons(); ++i) {
    auto b = Button::create(ButtonType::System);
    b->setTitle(buttonTitles_[static_cast<size_t>(i)]);
    b->titleLabel()->setFont(i == cancelButtonIndex() ? Font::boldSystemFont(17)
                                                      : Font::systemFont(17));
    b->setTag(100 + static_cast<int>(i));
    b->addTarget(weakly(this, [i](AlertView& alert, Control&) { alert.clickButtonAtIndex(i); }),
                 ControlEventTouchUpInside);
    panel_->addSubview(b);
  }
  addSubview(panel_);
  setNeedsLayout();
}

void AlertView::layoutSubviews() {
  if (!panel_) return;
  Rect b = bounds();
  auto textArea = std::static_pointer_cast<ScrollView>(panel_->viewWithTag(kTextAreaTag));
  double textHeight = 0;
  for (int tag : {1, 2}) {
    auto label = std::static_pointer_cast<Label>(textArea->viewWithTag(tag));
    if (!label || label->text().empty()) continue;
    Size s = label->sizeThatFits({kPanelWidth - 32, 0});
    label->setFrame({16, textHeight, kPanelWidth - 32, s.height});
    textHeight += s.height + 4;
  }
  const long n = numberOfButtons();
  const double buttonsHeight = (n == 2 ? 1 : static_cast<double>(n)) * kButtonHeight;
  // 20 points above the texts and 16 below them, as without scrolling.
  const double room = b.height() - 2 * kScreenMargin - buttonsHeight - 20 - 16;
  const double shownHeight = std::max(0.0, std::min(textHeight, room));
  textArea->setFrame({0, 20, kPanelWidth, shownHeight});
  textArea->setContentSize({kPanelWidth, textHeight});
  double y = 20 + shownHeight + 16;
  // Two buttons side by side, otherwise one per row; the cancel button goes last in a column.
  if (n == 2) {
    for (long i = 0; i < 2; ++i) {
      panel_->viewWithTag(100 + static_cast<int>(i))
          ->setFrame({i * kPanelWidth / 2, y, kPanelWidth / 2, kButtonHeight});
    }
    y += kButtonHeight;
  } else {
    for (long k = 0; k < n; ++k) {
      long i = hasCancel_ ? (k + 1) % n : k;
      panel_->viewWithTag(100 + static_cast<int>(i))->setFrame({0, y, kPanelWidth, kButtonHeight});
      y += kButtonHeight;
    }
  }
  panel_->setFrame(
      {(b.width() - kPanelWidth) / 2, std::max(0.0, (b.height() - y) / 2), kPanelWidth, y});
}

void AlertView::dismissWithClickedButtonIndex(long index, bool) {
  if (!visible_) return;
  auto self = std::static_pointer_cast<AlertView>(shared_from_this());
  if (auto d = delegate()) d->willDismissWithButtonIndex(*this, index);
  removeFromSuperview();
  visible_ = false;
  auto& list = shown();
  list.erase(std::remove(list.begin(), list.end(), self), list.end());
  if (auto d = delegate()) d->didDismissWithButtonIndex(*this, index);
}

void AlertView::clickButtonAtIndex(long index) {
  if (!visible_ || index < 0 || index >= numberOfButtons()) return;
  auto self = shared_from_this();
  if (auto d = delegate()) d->clickedButtonAtIndex(*this, index);
  dismissWithClickedButtonIndex(index, true);
}

std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts() { return shown(); }

void AlertView::dumpProperties(Json& entry) const {
  entry["title"] = title_;
  entry["message"] = message_;
  entry["buttons"] = buttonTitles_;
}

}  // namespace kit
