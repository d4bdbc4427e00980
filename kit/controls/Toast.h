#pragma once
// A small self-hiding message: an optional bundle image above a message, in a dark rounded box
// centred on the key window. It stays about 1.5 seconds, then fades out and removes itself; a
// new toast replaces one still showing. Every toast is also kept in a short history that tests
// (and the headless tour) read.

#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "kit/foundation/DelayedCall.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"

namespace kit {

class Toast : public View {
 public:
  static constexpr double displaySeconds = 1.5;
  static constexpr double fadeSeconds = 0.25;
  static constexpr size_t historySize = 32;

  // An empty image name shows the message alone. Returns the toast (null when there is no key
  // window to show it on; the message is still recorded).
  static std::shared_ptr<Toast> show(std::string_view imageName, std::string_view message);

  struct Entry {
    std::string imageName;
    std::string message;
  };
  // Oldest first, at most historySize.
  static const std::deque<Entry>& history();
  // The last message shown; "" when none.
  static std::string lastMessage();
  static void clearHistory();
  // The toast on screen now, if any.
  static std::shared_ptr<Toast> current();

  // Use show(): the constructor leaves the toast empty.
  Toast(std::string imageName, std::string message);
  const std::string& message() const { return message_; }
  const std::string& imageName() const { return imageName_; }
  const std::shared_ptr<Label>& messageLabel() const { return label_; }
  const std::shared_ptr<ImageView>& imageView() const { return imageView_; }

 private:
  void build();
  void layoutIn(const Rect& area);
  std::string imageName_;
  std::string message_;
  std::shared_ptr<Label> label_;
  std::shared_ptr<ImageView> imageView_;
  DelayedCall hide_;
};

}  // namespace kit
