#pragma once
// A key window on the manual clock, for the views that show themselves on screen, with a fresh
// home for each test (the test main resets the shared state around every test).

#include <memory>

#include <gtest/gtest.h>

#include "kit/testing/TestHome.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/Window.h"

namespace kit {

class UiFixture : public ::testing::Test {
 protected:
  static std::shared_ptr<Window> makeWindow() {
    Application::shared().resetForTesting();
    auto made = Window::create();
    made->makeKeyAndVisible();
    return made;
  }
  ~UiFixture() override { Application::shared().resetForTesting(); }

  // A button covering the window that counts its taps, to see whether touches get through.
  std::shared_ptr<Button> addCountingButton(int& taps) {
    auto button = Button::create(ButtonType::Custom, window->bounds());
    button->addTarget([&taps](Control&) { ++taps; }, ControlEventTouchUpInside);
    window->addSubview(button);
    return button;
  }

  testing::TestHome home;
  std::shared_ptr<Window> window = makeWindow();
  testing::TouchDriver touch{*window};
};

}  // namespace kit
