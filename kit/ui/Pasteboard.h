#pragma once
// The general pasteboard's text. The desktop shell may mirror it to the system clipboard
// through the change handler.

#include <functional>
#include <optional>
#include <string>

namespace kit {

class Pasteboard {
 public:
  static Pasteboard& general();

  const std::optional<std::string>& string() const { return string_; }
  void setString(std::string text);
  // Bumps at every change.
  long changeCount() const { return changeCount_; }
  void setChangeHandler(std::function<void(const std::string&)> handler) {
    handler_ = std::move(handler);
  }
  void clearForTesting();

 private:
  Pasteboard() = default;
  std::optional<std::string> string_;
  long changeCount_ = 0;
  std::function<void(const std::string&)> handler_;
};

}  // namespace kit
