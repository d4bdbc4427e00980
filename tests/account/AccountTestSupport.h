#pragma once
// A phone-sized window with a screen to present cards over or push account screens on, a finger
// (TouchDriver) on the manual clock, and helpers that find views in the tree the way a member
// finds them: by their text, placeholder or picture.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/controls/Toast.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/media/NamedImages.h"
#include "kit/services/Configuration.h"
#include "kit/services/ShareService.h"
#include "kit/testing/TestHome.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/Pasteboard.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Window.h"

namespace mirthly::testing {

// Every T under `root` (itself included) that `match` accepts, depth first.
template <typename T>
std::vector<std::shared_ptr<T>> viewsOf(const std::shared_ptr<kit::View>& root,
                                        const std::function<bool(const T&)>& match = {}) {
  if (!root) return {};
  return root->findAll<T>(match);
}

// Visible means not hidden itself nor inside a hidden view.
inline bool isShowing(const kit::View& view) {
  for (const kit::View* v = &view; v; v = v->superview().get()) {
    if (v->isHidden() || v->alpha() <= 0.01) return false;
  }
  return true;
}

inline std::shared_ptr<kit::Button> buttonTitled(const std::shared_ptr<kit::View>& root,
                                                 const std::string& title) {
  auto found = viewsOf<kit::Button>(
      root, [&](const kit::Button& b) { return b.currentTitle() == title && isShowing(b); });
  return found.size() == 1 ? found.front() : nullptr;
}

inline std::shared_ptr<kit::Button> buttonWithImage(const std::shared_ptr<kit::View>& root,
                                                    const std::string& image) {
  auto found = viewsOf<kit::Button>(root, [&](const kit::Button& b) {
    return b.currentImage() && b.currentImage()->name() == image && isShowing(b);
  });
  return found.size() == 1 ? found.front() : nullptr;
}

inline std::shared_ptr<kit::Label> labelWithText(const std::shared_ptr<kit::View>& root,
                                                 const std::string& text) {
  auto found = viewsOf<kit::Label>(
      root, [&](const kit::Label& l) { return l.text() == text && isShowing(l); });
  return found.size() == 1 ? found.front() : nullptr;
}

inline std::shared_ptr<kit::TextField> fieldWithPlaceholder(const std::shared_ptr<kit::View>& root,
                                                            const std::string& placeholder) {
  auto found = viewsOf<kit::TextField>(root, [&](const kit::TextField& f) {
    return f.placeholder() == placeholder && isShowing(f);
  });
  return found.size() == 1 ? found.front() : nullptr;
}

// A fresh app state per test: temporary home, manual clock, a key window of the screen's size,
// the real bundle pictures, an empty toast history and pasteboard.
class AccountTest : public ::testing::Test {
 protected:
  AccountTest() {
    kit::Application::shared().resetForTesting();
    kit::Configuration::shared().reset();
    kit::ShareService::shared().resetForTesting();
    kit::installNamedImageProvider();
    kit::Toast::clearHistory();
    kit::Pasteboard::general().clearForTesting();
    kit::NavigationBar::appearance() = {};
  }
  ~AccountTest() override {
    kit::Application::shared().resetForTesting();
    kit::Configuration::shared().reset();
    kit::ShareService::shared().resetForTesting();
    kit::Screen::main().reset();
    kit::NavigationBar::appearance() = {};
  }

  // Makes the window with `root` as its root controller.
  void showWindow(std::shared_ptr<kit::ViewController> root) {
    window = kit::Window::create();
    window->setRootViewController(std::move(root));
    window->makeKeyAndVisible();
    touch = std::make_unique<kit::testing::TouchDriver>(*window);
  }

  // Taps `field` and types `text` into it (nothing typed for "").
  void fill(const std::shared_ptr<kit::TextField>& field, const std::string& text) {
    ASSERT_TRUE(field);
    touch->tap(*field);
    ASSERT_TRUE(field->isFirstResponder());
    if (!text.empty()) {
      ASSERT_TRUE(touch->typeText(text));
    }
    // Cards slide above the keyboard and take no touches while they move.
    touch->wait(0.35);
  }
  void tap(const std::shared_ptr<kit::View>& view) {
    ASSERT_TRUE(view);
    touch->tap(*view);
  }

  static std::string lastToast() { return kit::Toast::lastMessage(); }

  kit::testing::TestHome home;
  std::shared_ptr<kit::Window> window;
  std::unique_ptr<kit::testing::TouchDriver> touch;
};

}  // namespace mirthly::testing
