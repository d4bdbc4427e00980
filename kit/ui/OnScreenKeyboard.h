#pragma once
// The keyboard the phone shows under a focused text input, inside Window::keyboardFrame(). The
// input's keyboard type chooses its keys: a number pad (the digits 1 to 9 in three rows, then 0
// and a delete key) for KeyboardType::NumberPad; for every other type three rows of letters, a
// delete key at the end of the third, a space bar and a return key beside it. All lie within the
// keyboard's fixed height. The renderer draws these keys; the window gives the
// keyboard every touch that starts on it (none reaches the app below), and a finger lifted on a
// key does what the key shows to the first responder.

#include <optional>
#include <string>
#include <vector>

#include "kit/ui/Geometry.h"
#include "kit/ui/TextInputTraits.h"

namespace kit {

class TextInput;

struct KeyboardKey {
  enum class Kind { Letter, Space, Delete, Return };
  Kind kind = Kind::Letter;
  // What a letter (or digit) key types; empty for the others.
  std::string text;
  // Window coordinates.
  Rect frame;
};

class OnScreenKeyboard {
 public:
  OnScreenKeyboard() = delete;

  static constexpr double kKeyHeight = 38;
  static constexpr double kKeyGap = 6;

  // Every key of a keyboard of that type lying at `frame`.
  static std::vector<KeyboardKey> keys(const Rect& frame,
                                       KeyboardType type = KeyboardType::Default);
  // The key under `point`; none between keys.
  static std::optional<KeyboardKey> keyAt(const Rect& frame, KeyboardType type, Point point);
  // What the return key shows for an input with that return key type.
  static std::string returnKeyTitle(ReturnKeyType type);
  // A letter or the space bar types into `input`, delete deletes before its caret, return is
  // its return key.
  static void press(const KeyboardKey& key, TextInput& input);
};

}  // namespace kit
