// The keyboard drawn under a focused input: a finger on its keys types into the first responder,
// its delete key deletes at the caret, its return key is the input's return key, and no touch
// that starts on it reaches the app below.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kit/testing/TestHome.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/Button.h"
#include "kit/ui/OnScreenKeyboard.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"
#include "kit/ui/Window.h"

namespace kit {
namespace {

std::shared_ptr<Window> shownWindow() {
  auto window = Window::create({0, 0, 375, 667});
  window->makeKeyAndVisible();
  return window;
}

class OnScreenKeyboardTest : public ::testing::Test {
 protected:
  Point keyCenter(KeyboardKey::Kind kind, const std::string& text = {},
                  KeyboardType type = KeyboardType::Default) const {
    for (const KeyboardKey& key : OnScreenKeyboard::keys(window->keyboardFrame(), type)) {
      if (key.kind == kind && key.text == text) return key.frame.center();
    }
    ADD_FAILURE() << "no such key";
    return {};
  }

  testing::TestHome home;
  std::shared_ptr<Window> window = shownWindow();
  TouchDriver finger{*window};
};

TEST_F(OnScreenKeyboardTest, ItsKeysTypeIntoTheFocusedFieldAndDeleteAtTheCaret) {
  auto field = TextField::create({10, 100, 300, 40});
  int returns = 0;
  field->addTarget([&](Control&) { ++returns; }, ControlEventEditingDidEndOnExit);
  window->addSubview(field);
  // Under the keyboard: a touch there must not reach it.
  auto below = Button::create(ButtonType::Custom, {0, 500, 375, 167});
  int belowTaps = 0;
  below->addTarget([&](Control&) { ++belowTaps; }, ControlEventTouchUpInside);
  window->addSubview(below);

  finger.tap(*field);
  ASSERT_TRUE(window->isKeyboardVisible());
  finger.tap(keyCenter(KeyboardKey::Kind::Letter, "a"));
  EXPECT_EQ(field->text(), "a");
  finger.tap(keyCenter(KeyboardKey::Kind::Letter, "b"));
  finger.tap(keyCenter(KeyboardKey::Kind::Space));
  finger.tap(keyCenter(KeyboardKey::Kind::Letter, "c"));
  EXPECT_EQ(field->text(), "ab c");
  // Delete acts at the caret, not at the end.
  field->moveCaret(CaretMove::Left);
  finger.tap(keyCenter(KeyboardKey::Kind::Delete));
  EXPECT_EQ(field->text(), "abc");
  EXPECT_EQ(field->selectedRange().location, 2u);
  // A finger that lands on a key and lifts off the keyboard types nothing.
  finger.drag(keyCenter(KeyboardKey::Kind::Letter, "q"), {0, -300});
  EXPECT_EQ(field->text(), "abc");
  EXPECT_EQ(belowTaps, 0);
  finger.tap(keyCenter(KeyboardKey::Kind::Return));
  EXPECT_EQ(returns, 1);
  // With the keyboard gone, the same place is the app's again.
  window->endEditing(true);
  finger.tap(keyCenter(KeyboardKey::Kind::Letter, "a"));
  EXPECT_EQ(belowTaps, 1);
  EXPECT_EQ(field->text(), "abc");
}

TEST_F(OnScreenKeyboardTest, ItsReturnKeyInATextViewIsTheReturnKey) {
  auto view = TextView::create({10, 100, 300, 80});
  view->setReturnKeyType(ReturnKeyType::Send);
  window->addSubview(view);
  finger.tap(*view);
  finger.tap(keyCenter(KeyboardKey::Kind::Letter, "z"));
  finger.tap(keyCenter(KeyboardKey::Kind::Return));
  EXPECT_EQ(view->text(), "z\n");
  EXPECT_EQ(OnScreenKeyboard::returnKeyTitle(view->returnKeyType()), "Send");
}

// A field asking for a number pad gets digits and delete, no letters; the same window's letter
// field gets letters again.
TEST_F(OnScreenKeyboardTest, ANumberPadFieldGetsDigitsAndDelete) {
  auto phone = TextField::create({10, 100, 300, 40});
  phone->setKeyboardType(KeyboardType::NumberPad);
  window->addSubview(phone);
  auto name = TextField::create({10, 150, 300, 40});
  window->addSubview(name);
  finger.tap(*phone);
  const auto keys = OnScreenKeyboard::keys(window->keyboardFrame(), phone->keyboardType());
  std::string digits;
  for (const KeyboardKey& key : keys) digits += key.text;
  EXPECT_EQ(digits, "1234567890");
  for (const char* digit : {"1", "3", "8", "0", "9"}) {
    finger.tap(keyCenter(KeyboardKey::Kind::Letter, digit, KeyboardType::NumberPad));
  }
  finger.tap(keyCenter(KeyboardKey::Kind::Delete, {}, KeyboardType::NumberPad));
  EXPECT_EQ(phone->text(), "1380");
  // Where "q" is on letters, the pad has its "1": the field's type decides what a touch types.
  finger.tap(*name);
  finger.tap(keyCenter(KeyboardKey::Kind::Letter, "q"));
  EXPECT_EQ(name->text(), "q");
  EXPECT_EQ(phone->text(), "1380");
}

// The delete and return keys came without moving anything: every key lies inside the keyboard's
// fixed frame, and no two keys overlap.
TEST_F(OnScreenKeyboardTest, EveryKeyLiesInsideTheKeyboardApart) {
  for (const auto& [type, count] :
       {std::pair{KeyboardType::Default, 26u + 3u}, std::pair{KeyboardType::NumberPad, 10u + 1u}}) {
    for (const double width : {320.0, 375.0, 414.0}) {
      SCOPED_TRACE(width);
      const Rect frame{0, 667 - Window::keyboardHeight, width, Window::keyboardHeight};
      const auto keys = OnScreenKeyboard::keys(frame, type);
      ASSERT_EQ(keys.size(), count);
      for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_TRUE(frame.contains(keys[i].frame.origin) && keys[i].frame.maxX() <= frame.maxX() &&
                    keys[i].frame.maxY() <= frame.maxY())
            << i;
        for (size_t j = i + 1; j < keys.size(); ++j) {
          EXPECT_FALSE(keys[i].frame.intersects(keys[j].frame)) << i << " and " << j;
        }
      }
    }
  }
}

}  // namespace
}  // namespace kit
