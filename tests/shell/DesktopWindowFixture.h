#pragma once
// The shell's small app in a desktop window on SDL's dummy video driver (the test main sets it),
// with desktop events made as the desktop would send them: mouse clicks, typed text and keys.

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "ShellWindowFixture.h"
#include "shell/DesktopWindow.h"

namespace mirthly::shell {

class DesktopWindowFixture : public ShellWindowFixture {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(desktop.open(&error)) << error;
  }

  void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }

  void mouse(Uint32 type, kit::Point point) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    const SDL_Point pixel = desktop.windowPixelOf(point);
    e.button.x = pixel.x;
    e.button.y = pixel.y;
    push(e);
  }

  void click(kit::Point point) {
    mouse(SDL_MOUSEBUTTONDOWN, point);
    desktop.turn(0);
    home.advance(0.05);
    mouse(SDL_MOUSEBUTTONUP, point);
    desktop.turn(0);
    home.advance(0);
  }

  void text(const char* typed) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, typed, sizeof(e.text.text));
    push(e);
    desktop.turn(0);
  }

  // A key pressed with the modifiers `mod` held (KMOD_CTRL, KMOD_SHIFT).
  void key(SDL_Keycode code, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = code;
    e.key.keysym.mod = mod;
    push(e);
    desktop.turn(0);
  }

  DesktopWindow desktop;
};

}  // namespace mirthly::shell
