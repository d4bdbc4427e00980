// The alert as it is drawn: texts taller than the window scroll inside their own area, and what
// lies outside that area (the buttons above all) is drawn as with a short text.

#include <gtest/gtest.h>

#include <string>

#include "kit/render/Renderer.h"
#include "kit/testing/TestHome.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/Label.h"
#include "kit/ui/Window.h"

namespace kit {
namespace {

constexpr double kScale = 2;

class AlertViewRenderTest : public ::testing::Test {
 protected:
  AlertViewRenderTest() {
    Application::shared().resetForTesting();
    window = Window::create({0, 0, 320, 568});
    window->makeKeyAndVisible();
  }
  ~AlertViewRenderTest() override { Application::shared().resetForTesting(); }

  // The window with the alert up; the rectangles in window points.
  struct Shot {
    ImagePtr image;
    Rect button;
    Rect textArea;
  };
  Shot render(const std::shared_ptr<AlertView>& alert, bool titleShown = true) {
    alert->viewWithTag(1)->setHidden(!titleShown);
    window->layoutPass();
    RenderOptions options;
    options.scale = kScale;
    options.statusBar = false;
    Shot shot;
    shot.image = Renderer::render(*window, options);
    const auto button = alert->viewWithTag(100);
    const auto texts = alert->viewWithTag(3);
    shot.button = button->convertRectTo(button->bounds(), window.get());
    shot.textArea = texts->convertRectTo(texts->bounds(), window.get());
    return shot;
  }
  static std::shared_ptr<AlertView> upgradeAlert(const std::string& title) {
    auto alert = AlertView::create(title, "修复了一些问题", {}, std::nullopt, {"升级"});
    alert->show();
    return alert;
  }

  testing::TestHome home;
  std::shared_ptr<Window> window;
};

TEST_F(AlertViewRenderTest, AMegabyteTitleIsDrawnInsideItsAreaAndLeavesTheButtonAsItWas) {
  std::string megabyte;
  while (megabyte.size() < 1000000) megabyte += "新版本标题很长很长 ";
  auto shortAlert = upgradeAlert("发现新版本");
  const Shot plain = render(shortAlert);
  shortAlert->dismissWithClickedButtonIndex(0, false);
  auto longAlert = upgradeAlert(megabyte);
  const Shot full = render(longAlert);
  const Shot untitled = render(longAlert, false);
  longAlert->dismissWithClickedButtonIndex(0, false);

  // The texts do scroll, above the button.
  ASSERT_LE(full.textArea.maxY(), full.button.minY());
  ASSERT_GT(full.textArea.size.height, 0);
  // Each alert's button where that alert puts it, pixel for pixel (both on the pixel grid).
  ASSERT_EQ(full.button.size, plain.button.size);
  const auto pixelOf = [](double points) { return static_cast<int>(points * kScale); };
  for (const Rect& r : {full.button, plain.button}) {
    ASSERT_EQ(r.minX() * kScale, pixelOf(r.minX()));
    ASSERT_EQ(r.minY() * kScale, pixelOf(r.minY()));
  }
  int differing = 0;
  for (int y = 0; y < pixelOf(full.button.size.height); ++y) {
    for (int x = 0; x < pixelOf(full.button.size.width); ++x) {
      differing +=
          full.image->pixelAt(pixelOf(full.button.minX()) + x, pixelOf(full.button.minY()) + y) !=
          plain.image->pixelAt(pixelOf(plain.button.minX()) + x, pixelOf(plain.button.minY()) + y);
    }
  }
  EXPECT_EQ(differing, 0) << "button pixels unlike the short-titled alert's";

  // A title pixel is one that changes when the title is hidden: none lies outside the area.
  int outside = 0, inside = 0;
  for (int y = 0; y < full.image->pixelHeight(); ++y) {
    for (int x = 0; x < full.image->pixelWidth(); ++x) {
      if (full.image->pixelAt(x, y) == untitled.image->pixelAt(x, y)) continue;
      const Point point{(x + 0.5) / kScale, (y + 0.5) / kScale};
      ++(full.textArea.contains(point) ? inside : outside);
    }
  }
  EXPECT_GT(inside, 0) << "the title shows";
  EXPECT_EQ(outside, 0) << "title pixels outside the text area";
}

}  // namespace
}  // namespace kit
