/*
 * Holds the one process-wide pasteboard, which SharedState can reset, and calls an optional
 * handler after each string is stored.
 */
#include "kit/ui/Pasteboard.h"

#include "kit/foundation/SharedState.h"

namespace kit {

Pasteboard& Pasteboard::general() {
  static Pasteboard board;
  // Registered once, on first access; a reset empties the board and drops its handler.
  [[maybe_unused]] static const bool registered =
      SharedState::registerReset("Pasteboard", [] { board.clearForTesting(); });
  return board;
}

void Pasteboard::setString(std::string text) {
  string_ = std::move(text);
  ++changeCount_;
  if (handler_) handler_(*string_);
}

void Pasteboard::clearForTesting() {
  string_.reset();
  changeCount_ = 0;
  handler_ = nullptr;
}

}  // namespace kit
