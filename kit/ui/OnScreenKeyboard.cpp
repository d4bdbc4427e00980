/*
 * Computes key rectangles for the on-screen keyboard from its frame, and turns a pressed key into
 * edits on a TextInput. Layout is recomputed on every keys() call and keeps no state. keyAt
 * hit-tests that same layout, and press applies a key's kind to the input.
 */
#include "kit/ui/OnScreenKeyboard.h"

#include "kit/ui/TextInput.h"

namespace kit {

namespace {

// Four rows of three keys filling the keyboard: 1 to 9, then a gap, 0 and delete.
std::vector<KeyboardKey> numberPad(const Rect& f) {
  constexpr double gap = OnScreenKeyboard::kKeyGap;
  // Three keys and four gaps across, four rows and five gaps down. A 320 by 216 frame gives keys
  // of about 98.7 by 46.5.
  const double width = (f.width() - 4 * gap) / 3;
  const double height = (f.height() - 5 * gap) / 4;
  auto at = [&](int row, int column) {
    return Rect{f.x() + gap + column * (width + gap), f.y() + gap + row * (height + gap), width,
                height};
  };
  std::vector<KeyboardKey> keys;
  for (int digit = 1; digit <= 9; ++digit) {
    keys.push_back(
        {KeyboardKey::Kind::Letter, std::to_string(digit), at((digit - 1) / 3, (digit - 1) % 3)});
  }
  // Column 0 of the last row is left empty, so 0 sits under 8.
  keys.push_back({KeyboardKey::Kind::Letter, "0", at(3, 1)});
  keys.push_back({KeyboardKey::Kind::Delete, {}, at(3, 2)});
  return keys;
}

}  // namespace

std::vector<KeyboardKey> OnScreenKeyboard::keys(const Rect& f, KeyboardType type) {
  if (type == KeyboardType::NumberPad) return numberPad(f);
  std::vector<KeyboardKey> keys;
  const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  // Ten keys share the width less 3 points of margin on each side: 320 gives 31.4 per key.
  const double keyWidth = (f.width() - 6) / 10;
  const double margin = 3;
  // Rows are kKeyHeight plus 12 apart, starting 8 points down: 8, 58, 108 and 158 from the top.
  auto rowTop = [&](int row) { return f.y() + 8 + row * (kKeyHeight + 12); };
  double thirdRowEnd = 0;
  for (int r = 0; r < 3; ++r) {
    const std::string row = rows[r];
    const double rowWidth = static_cast<double>(row.size()) * keyWidth;
    // Shorter rows are centred. Row three has 7 keys, 219.8 wide on 320, so it starts at 50.1.
    const double x0 = f.x() + (f.width() - rowWidth) / 2;
    for (size_t k = 0; k < row.size(); ++k) {
      // Each key is inset kKeyGap / 2 on both sides within its slot, leaving 25.4 of the 31.4.
      keys.push_back({KeyboardKey::Kind::Letter,
                      std::string(1, row[k]),
                      {x0 + static_cast<double>(k) * keyWidth + kKeyGap / 2, rowTop(r),
                       keyWidth - kKeyGap, kKeyHeight}});
    }
    thirdRowEnd = x0 + rowWidth;
  }
  // Delete fills the third row's right end, return the bottom row's right of the space bar.
  const double deleteX = thirdRowEnd + kKeyGap / 2;
  keys.push_back({KeyboardKey::Kind::Delete,
                  {},
                  {deleteX, rowTop(2), f.maxX() - margin - deleteX, kKeyHeight}});
  // The space bar takes the middle half, 80 to 240 on 320, and return fills 246 to the margin.
  const Rect space{f.x() + f.width() * 0.25, rowTop(3), f.width() * 0.5, kKeyHeight};
  keys.push_back({KeyboardKey::Kind::Space, {}, space});
  const double returnX = space.maxX() + kKeyGap;
  keys.push_back({KeyboardKey::Kind::Return,
                  {},
                  {returnX, rowTop(3), f.maxX() - margin - returnX, kKeyHeight}});
  return keys;
}

std::optional<KeyboardKey> OnScreenKeyboard::keyAt(const Rect& frame, KeyboardType type,
                                                   Point point) {
  // The first key whose frame contains the point wins; points in gaps match none.
  for (const KeyboardKey& key : keys(frame, type)) {
    if (key.frame.contains(point)) return key;
  }
  return std::nullopt;
}

// Default, and any value not listed, shows "return".
std::string OnScreenKeyboard::returnKeyTitle(ReturnKeyType type) {
  switch (type) {
    case ReturnKeyType::Go:
      return "Go";
    case ReturnKeyType::Google:
      return "Google";
    case ReturnKeyType::Join:
      return "Join";
    case ReturnKeyType::Next:
      return "Next";
    case ReturnKeyType::Route:
      return "Route";
    case ReturnKeyType::Search:
      return "Search";
    case ReturnKeyType::Send:
      return "Send";
    case ReturnKeyType::Yahoo:
      return "Yahoo";
    case ReturnKeyType::Done:
      return "Done";
    case ReturnKeyType::Default:
      break;
  }
  return "return";
}

void OnScreenKeyboard::press(const KeyboardKey& key, TextInput& input) {
  switch (key.kind) {
    case KeyboardKey::Kind::Letter:
      input.insertText(key.text);
      break;
    case KeyboardKey::Kind::Space:
      input.insertText(" ");
      break;
    case KeyboardKey::Kind::Delete:
      input.deleteBackward();
      break;
    case KeyboardKey::Kind::Return:
      input.pressReturn();
      break;
  }
}

}  // namespace kit
