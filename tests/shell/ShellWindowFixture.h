/*
 * Resets the shared application, main screen and pasteboard before building the app. The
 * destructor resets the application and pasteboard again, so no state crosses into the next test.
 * Tests reach the built screens and controls through the protected members, and `home` provides
 * the test's file path and clock.
 */
#pragma once
// A small app for the shell's tests: a key window with a navigation controller whose first
// screen shows a title label, a "下一页" button that pushes a second screen, and a text field.

#include <gtest/gtest.h>

#include <memory>

#include "kit/testing/TestHome.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Pasteboard.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TextField.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

namespace mirthly::shell {

class ShellWindowFixture : public ::testing::Test {
 protected:
  // The window is made key and visible first. `layoutPass` at the end lays out the added subviews,
  // so frames and hit tests hold before the test body.
  ShellWindowFixture() {
    kit::Application::shared().resetForTesting();
    kit::Screen::main().reset();
    kit::Pasteboard::general().clearForTesting();

    first = std::make_shared<kit::ViewController>();
    nav = kit::NavigationController::create(first);
    window = kit::Window::create();
    window->setRootViewController(nav);
    window->makeKeyAndVisible();

    const auto& view = first->view();
    view->setBackgroundColor(kit::Color::white());
    title = kit::Label::create({20, 80, 200, 30});
    title->setText("标题");
    view->addSubview(title);

    next = kit::Button::create(kit::ButtonType::System, {20, 120, 120, 40});
    next->setTitle(std::string("下一页"));
    // Capturing nav strongly would close a cycle: nav holds first, whose view holds the button,
    // whose target would hold nav.
    std::weak_ptr<kit::NavigationController> weakNav = nav;
    next->addTarget(
        [weakNav](kit::Control&) {
          if (auto n = weakNav.lock()) {
            auto second = std::make_shared<kit::ViewController>();
            second->view()->setBackgroundColor(kit::Color::white());
            // Pushed unanimated, so the second screen is on top at once.
            n->pushViewController(second, false);
          }
        },
        kit::ControlEventTouchUpInside);
    view->addSubview(next);

    field = std::make_shared<kit::TextField>(kit::Rect{20, 180, 300, 40});
    // Counts EditingDidEndOnExit events, which the return step fires.
    field->addTarget([this](kit::Control&) { ++returns; }, kit::ControlEventEditingDidEndOnExit);
    view->addSubview(field);
    window->layoutPass();
  }

  ~ShellWindowFixture() override {
    kit::Application::shared().resetForTesting();
    kit::Pasteboard::general().clearForTesting();
  }

  kit::testing::TestHome home;
  std::shared_ptr<kit::ViewController> first;
  std::shared_ptr<kit::NavigationController> nav;
  std::shared_ptr<kit::Window> window;
  std::shared_ptr<kit::Label> title;
  std::shared_ptr<kit::Button> next;
  std::shared_ptr<kit::TextField> field;
  int returns = 0;
};

}  // namespace mirthly::shell
