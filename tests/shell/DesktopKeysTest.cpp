// The desktop's keys through DesktopKeys alone, with SDL's dummy video driver (the test main
// sets it): while an input method composes, the keys are its own; a composition cut short by the
// field resigning does not keep them.

#include "shell/DesktopKeys.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "ShellWindowFixture.h"

namespace mirthly::shell {
namespace {

class DesktopKeysTest : public ShellWindowFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    keys.start();
  }
  void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

  void text(Uint32 type, const char* typed) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_TEXTEDITING) {
      SDL_strlcpy(e.edit.text, typed, sizeof(e.edit.text));
    } else {
      SDL_strlcpy(e.text.text, typed, sizeof(e.text.text));
    }
    keys.handleEvent(e, window.get());
  }
  void key(SDL_Keycode code) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = code;
    keys.handleEvent(e, window.get());
  }
  void focus() {
    ASSERT_TRUE(field->becomeFirstResponder());
    keys.syncTextInput(window.get());
    ASSERT_EQ(SDL_IsTextInputActive(), SDL_TRUE);
  }

  DesktopKeys keys;
};

TEST_F(DesktopKeysTest, WhileAnInputMethodComposesTheKeysAreItsOwn) {
  focus();
  text(SDL_TEXTINPUT, "ab");
  text(SDL_TEXTEDITING, "ni");
  key(SDLK_BACKSPACE);  // the input method's, taking back a letter of "ni"
  key(SDLK_LEFT);
  text(SDL_TEXTINPUT, "你");
  EXPECT_EQ(field->text(), "ab你");
  // Committed, the keys reach the field again; so they do once a composition is emptied.
  key(SDLK_BACKSPACE);
  text(SDL_TEXTEDITING, "n");
  text(SDL_TEXTEDITING, "");
  key(SDLK_BACKSPACE);
  EXPECT_EQ(field->text(), "a");
}

TEST_F(DesktopKeysTest, ACompositionCutShortByTheFieldResigningDoesNotKeepTheKeys) {
  focus();
  text(SDL_TEXTINPUT, "ab");
  text(SDL_TEXTEDITING, "ni");
  ASSERT_TRUE(field->resignFirstResponder());
  keys.syncTextInput(window.get());
  EXPECT_EQ(SDL_IsTextInputActive(), SDL_FALSE);
  focus();
  key(SDLK_BACKSPACE);
  EXPECT_EQ(field->text(), "a");
}

}  // namespace
}  // namespace mirthly::shell
