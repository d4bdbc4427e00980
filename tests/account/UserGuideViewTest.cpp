/*
 * Tests the guide overlay that UserGuideView puts on the window: it appears only when the stored
 * version differs from the bundle's, its pages are laid out from the window size and a point,
 * closing the first page posts "getPoint", it takes touches meant for views beneath it, and it
 * copes with missing pictures. Each test starts from a reset application and a 375x667 key window.
 * Named images come back as 2x2 images carrying the requested name, "getPoint" posts are counted,
 * and the main bundle points at a folder in the test home whose version is 2.3.0. TearDown puts
 * back the bundle root and the image provider.
 */
#include "account/UserGuideView.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include <nlohmann/json.hpp>

#include "kit/foundation/Bundle.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/testing/TestHome.h"
#include "kit/ui/Application.h"
#include "kit/ui/GraphicsContext.h"
#include "kit/ui/NamedImage.h"
#include "kit/ui/Window.h"

namespace mirthly {
namespace {

class UserGuideViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::Application::shared().resetForTesting();
    window = kit::Window::create({0, 0, 375, 667});
    window->makeKeyAndVisible();
    // Bundle pictures stand in as named 2x2 images carrying their names.
    kit::setNamedImageProvider([](const std::string& name) {
      kit::ImageContext ctx({2, 2});
      auto image = ctx.image();
      image->setName(name);
      return image;
    });
    // Each "getPoint" post bumps getPoints, which the closing test reads to tell the first page's
    // button from the second's.
    observer = kit::NotificationCenter::defaultCenter().addObserver(
        "getPoint", [this](const kit::Notification&) { ++getPoints; });
    // A bundle of this test's own, with a known version.
    originalBundle = kit::Bundle::main().root();
    auto bundle = home.path() / "bundle";
    std::filesystem::create_directories(bundle);
    std::ofstream(bundle / "Info.json") << R"({"CFBundleShortVersionString": "2.3.0"})";
    kit::Bundle::main().setRoot(bundle);
    // The settings file is named after the bundle: take the one of this bundle from the start.
    kit::UserDefaults::resetStandardForTesting();
  }
  void TearDown() override {
    kit::Bundle::main().setRoot(originalBundle);
    kit::setNamedImageProvider(nullptr);
    kit::Application::shared().resetForTesting();
  }
  // The guide pages on show, bottom first: each lies on the window itself.
  std::vector<std::shared_ptr<UserGuideView>> overlays() const {
    return window->findAll<UserGuideView>(
        [&](const UserGuideView& g) { return g.superview() == window; });
  }
  void tap(const kit::View& view) {
    // sendTouch takes points in the window's coordinates, so the view's own centre is converted
    // first.
    kit::Point p = view.convertPointTo(view.bounds().center(), nullptr);
    // Began and Ended at the same point, with no movement between, make a single tap.
    window->sendTouch(kit::TouchPhase::Began, p);
    window->sendTouch(kit::TouchPhase::Ended, p);
  }

  kit::testing::TestHome home;
  std::shared_ptr<kit::Window> window;
  kit::ObserverToken observer;
  int getPoints = 0;
  std::filesystem::path originalBundle;
};

TEST_F(UserGuideViewTest, FirstPageShowsOncePerVersion) {
  const std::string version = "2.3.0";
  ASSERT_EQ(kit::Bundle::main().infoValue("CFBundleShortVersionString"), version);
  struct Case {
    const char* name;
    std::optional<kit::Json> stored;
    size_t shown;
  };
  // Only a stored text equal to the bundle's version hides the page; an older text and a number
  // both show it, and every case leaves "2.3.0" stored.
  const Case cases[] = {
      {"never shown", std::nullopt, 1},
      {"shown for an older version", kit::Json("0.9"), 1},
      {"shown for this version", kit::Json(version), 0},
      {"a non-text value", kit::Json(1), 1},
  };
  auto& defaults = kit::UserDefaults::standard();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears pages left by the previous case so each count starts from zero.
    for (auto& g : overlays()) g->removeFromSuperview();
    if (c.stored) {
      defaults.setObject("CFBundleShortVersionString", *c.stored);
    } else {
      defaults.removeObjectForKey("CFBundleShortVersionString");
    }
    UserGuideView::show();
    EXPECT_EQ(overlays().size(), c.shown);
    EXPECT_EQ(defaults.stringForKey("CFBundleShortVersionString"), version);
    UserGuideView::show();  // a second call in the same version adds nothing
    EXPECT_EQ(overlays().size(), c.shown);
  }
  // The stored version survives a restart (it was written to the file).
  kit::UserDefaults::resetStandardForTesting();
  EXPECT_EQ(kit::UserDefaults::standard().stringForKey("CFBundleShortVersionString"), version);
}

TEST_F(UserGuideViewTest, PagesAreLaidOutForTheWindowAndThePoint) {
  auto first = UserGuideView::create({0, 300});  // x below 5: the first page
  EXPECT_EQ(first->frame(), (kit::Rect{0, 0, 375, 667}));
  EXPECT_EQ(first->backgroundColor(), kit::Color::black().withAlpha(0.75));
  EXPECT_EQ(first->myImgView()->frame(), (kit::Rect{3, 22, 40, 40}));
  EXPECT_EQ(first->guideImgView()->frame(), (kit::Rect{22, 48, 194, 104}));
  // Worked through: (667 - 58 - 64 - 40) / 2 + 104 = 252.5 + 104 = 356.5, and x 113 centres the
  // 149-wide button on the 375-wide window.
  EXPECT_EQ(first->konwnBtn()->frame(),
            (kit::Rect{113, (667 - 58 - 64 - 40) / 2.0 + 104, 149, 58}));
  EXPECT_EQ(first->konwnBtn()->tag(), 1);
  EXPECT_EQ(first->myImgView()->image()->name(), "my2");
  EXPECT_EQ(first->guideImgView()->image()->name(), "img");
  EXPECT_EQ(first->konwnBtn()->currentImage()->name(), "btn");
  EXPECT_EQ(first->subviews().back(), first->konwnBtn());  // the button is on top

  auto second = UserGuideView::create({300, 400});
  // The picture sits at the given point itself, at 60x47.
  EXPECT_EQ(second->myImgView()->frame(), (kit::Rect{300, 400, 60, 47}));
  EXPECT_EQ(second->guideImgView()->frame(), (kit::Rect{140, 270, 215, 118}));
  // 140 + 215 = 355 = 300 + 60 - 5, so the guide picture ends 5 short of the picture's right edge.
  EXPECT_EQ(second->guideImgView()->frame().maxX(), second->myImgView()->frame().maxX() - 5);
  // y 462 = 400 + 47 + 15, just under the picture, at the same x as the first page's button.
  EXPECT_EQ(second->konwnBtn()->frame(), (kit::Rect{113, 462, 149, 58}));
  EXPECT_EQ(second->konwnBtn()->tag(), 2);
  EXPECT_EQ(second->myImgView()->image()->name(), "share-1");
  EXPECT_EQ(second->guideImgView()->image()->name(), "img2");
  EXPECT_EQ(second->konwnBtn()->currentImage()->name(), "btn2");
}

TEST_F(UserGuideViewTest, ClosingTheFirstPageAsksForTheSecond) {
  kit::UserDefaults::standard().removeObjectForKey("CFBundleShortVersionString");
  UserGuideView::show();
  ASSERT_EQ(overlays().size(), 1u);
  // Closing the first page removes it and posts "getPoint" once.
  tap(*overlays().front()->konwnBtn());
  EXPECT_TRUE(overlays().empty());
  EXPECT_EQ(getPoints, 1);

  UserGuideView::showSecondGuidePageWithPoint({300, 400});
  ASSERT_EQ(overlays().size(), 1u);
  tap(*overlays().front()->konwnBtn());
  EXPECT_TRUE(overlays().empty());
  EXPECT_EQ(getPoints, 1);  // the second page posts nothing

  // A point with x below 5 gives the first page, whose button does post.
  UserGuideView::showSecondGuidePageWithPoint({2, 400});
  tap(*overlays().front()->konwnBtn());
  EXPECT_EQ(getPoints, 2);
}

TEST_F(UserGuideViewTest, OverlaySwallowsTouchesMeantForWhatIsUnderIt) {
  // A full-window button under the overlay counts any tap that gets through.
  auto under = kit::Button::create(kit::ButtonType::Custom, {0, 0, 375, 667});
  int taps = 0;
  under->addTarget([&](kit::Control&) { ++taps; }, kit::ControlEventTouchUpInside);
  window->addSubview(under);
  UserGuideView::showSecondGuidePageWithPoint({300, 400});
  tap(*overlays().front()->myImgView());                 // on the pictures
  // (20, 600) lies on the dimmed backdrop, away from both pictures and the button.
  window->sendTouch(kit::TouchPhase::Began, {20, 600});  // on the dimmed area
  window->sendTouch(kit::TouchPhase::Ended, {20, 600});
  EXPECT_EQ(taps, 0);
  EXPECT_EQ(overlays().size(), 1u);
  tap(*overlays().front()->konwnBtn());
  // With the overlay closed, the same kind of tap now reaches the button beneath.
  tap(*under);
  EXPECT_EQ(taps, 1);
}

TEST_F(UserGuideViewTest, MissingPicturesDrawNothingAndNeverCrash) {
  // With no provider every named image comes back null; creating the view and laying it out must
  // still go through.
  kit::setNamedImageProvider(nullptr);
  auto guide = UserGuideView::create({0, 0});
  EXPECT_EQ(guide->myImgView()->image(), nullptr);
  EXPECT_EQ(guide->konwnBtn()->currentImage(), nullptr);
  guide->layoutIfNeeded();
}

}  // namespace
}  // namespace mirthly
