#pragma once
// A modal alert: title, message, a cancel button and other buttons, over a dimmed key window.
// Button indexes: the cancel button is 0 when there is one, the others follow in order. A tap on
// a button tells the delegate (clickedButtonAtIndex), then the alert dismisses itself. A shown
// alert keeps itself alive until it is dismissed.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/Label.h"
#include "kit/ui/View.h"

namespace kit {

class AlertView;

class AlertViewDelegate {
 public:
  virtual ~AlertViewDelegate() = default;
  virtual void clickedButtonAtIndex(AlertView& /*alert*/, long /*index*/) {}
  virtual void willDismissWithButtonIndex(AlertView& /*alert*/, long /*index*/) {}
  virtual void didDismissWithButtonIndex(AlertView& /*alert*/, long /*index*/) {}
};

class AlertView : public View {
 public:
  AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
            std::optional<std::string> cancelButtonTitle,
            std::vector<std::string> otherButtonTitles);
  static std::shared_ptr<AlertView> create(std::string title, std::string message,
                                           std::weak_ptr<AlertViewDelegate> delegate,
                                           std::optional<std::string> cancelButtonTitle,
                                           std::vector<std::string> otherButtonTitles = {});

  const std::string& title() const { return title_; }
  const std::string& message() const { return message_; }
  std::shared_ptr<AlertViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<AlertViewDelegate> delegate) { delegate_ = std::move(delegate); }
  long numberOfButtons() const { return static_cast<long>(buttonTitles_.size()); }
  // -1 when there is no cancel button.
  long cancelButtonIndex() const { return hasCancel_ ? 0 : -1; }
  std::string buttonTitleAtIndex(long index) const;
  long addButtonWithTitle(std::string title);

  // Covers the key window; does nothing when already visible or without a key window.
  void show();
  bool isVisible() const { return visible_; }
  // Removes the alert (willDismiss / didDismiss are called; clickedButtonAtIndex is not).
  void dismissWithClickedButtonIndex(long index, bool animated);
  // What a tap on button `index` does: clickedButtonAtIndex, then dismiss.
  void clickButtonAtIndex(long index);

  // Alerts on screen, oldest first.
  static std::vector<std::shared_ptr<AlertView>> visibleAlerts();

  void layoutSubviews() override;
  void dumpProperties(Json& entry) const override;

 private:
  void build();
  std::string title_;
  std::string message_;
  std::weak_ptr<AlertViewDelegate> delegate_;
  std::vector<std::string> buttonTitles_;
  bool hasCancel_ = false;
  bool visible_ = false;
  std::shared_ptr<View> panel_;
};

using AlertViewPtr = std::shared_ptr<AlertView>;

}  // namespace kit
