/*
 * Tests VexActivity, a full-screen dimmed view whose bottom panel holds an optional title, a grid
 * of VexActivityItem image buttons and an optional cancel button. The fixture resets Configuration
 * and Application, installs a key window with a root view controller through a test application
 * delegate, and resets again on teardown. Time moves only through TestHome::advance, and taps go
 * through TouchDriver on that window. Recorder serves as both delegate kinds and logs each call as
 * a string, so each test compares the log. The tests cover panel geometry, styling and animations,
 * entries disabled when WeChat or QQ is reported missing, how each kind of tap is routed, and that
 * delegates are held weakly.
 */
#include "common/VexActivity.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/VexActivityItem.h"
#include "kit/render/Renderer.h"
#include "kit/services/Configuration.h"
#include "kit/testing/TestHome.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/Application.h"
#include "kit/ui/Label.h"
#include "kit/ui/LayerAnimation.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

namespace mirthly {
namespace {

const std::string kTitle = "转给微信好友看，每阅读1次都有收益哦！";
// The titles and image names are in matching order; an entry's position is the index the delegate
// receives.
const std::vector<std::string> kTitles = {"微信好友", "微信朋友圈", "新浪微博",
                                          "QQ好友",   "QQ空间",     "复制链接"};
const std::vector<std::string> kImages = {"wechat", "circle", "sina", "qq", "space", "copy"};

class Recorder : public VexActivityDelegate, public VexActivityOtherDelegate {
 public:
  // With answersCancel false, didClickOnCancelButton returns false and logs nothing, which stands
  // for a delegate that does not answer cancel.
  explicit Recorder(bool answersCancel = true) : answersCancel_(answersCancel) {}
  std::vector<std::string> calls;

  void didClickOnImageIndex(long index) override {
    calls.push_back("image " + std::to_string(index));
  }
  bool didClickOnButtonIndex(long index) override {
    calls.push_back("button " + std::to_string(index));
    return true;
  }
  bool didClickOnCancelButton() override {
    if (!answersCancel_) return false;
    calls.push_back("cancel");
    return true;
  }

 private:
  bool answersCancel_;
};

class AppDelegate : public kit::ApplicationDelegate {
 public:
  std::shared_ptr<kit::Window> appWindow;
  // The application asks its delegate for the window, which is how showInWindow finds the root
  // controller's view.
  std::shared_ptr<kit::Window> window() const override { return appWindow; }
};

using Calls = std::vector<std::string>;

class VexActivityTest : public ::testing::Test {
 protected:
  // Shared state is reset before the window, root and delegate are wired together. The window is
  // made key last, once it has its root controller.
  VexActivityTest() {
    kit::Configuration::shared().reset();
    kit::Application::shared().resetForTesting();
    appDelegate->appWindow = window;
    window->setRootViewController(root);
    kit::Application::shared().setDelegate(appDelegate);
    window->makeKeyAndVisible();
  }
  // Resetting again keeps this test's delegate and configuration flags from reaching the next
  // test.
  ~VexActivityTest() override {
    kit::Application::shared().resetForTesting();
    kit::Configuration::shared().reset();
  }

  // By default there is a cancel button. Passing nullopt builds the same sheet without one.
  std::shared_ptr<VexActivity> usualSheet(const std::optional<std::string>& cancel = "取消") {
    return VexActivity::create(kTitle, recorder, {}, cancel, kTitles, kImages);
  }

  // The panel's own parts, each a T that `matches`, in the order they were added.
  template <class T>
  static std::vector<std::shared_ptr<T>> panelParts(
      const VexActivity& sheet, const std::function<bool(const T&)>& matches = {}) {
    // Filtering on the superview keeps only the panel's direct children, so the labels inside each
    // item button are left out.
    const auto& panel = sheet.backGroundView();
    return panel->findAll<T>(
        [&](const T& part) { return part.superview() == panel && (!matches || matches(part)); });
  }
  static std::vector<std::shared_ptr<VexActivityItem>> items(const VexActivity& sheet) {
    return panelParts<VexActivityItem>(sheet);
  }
  static std::shared_ptr<kit::Button> cancelButton(const VexActivity& sheet) {
    // Items are buttons too, so excluding VexActivityItem leaves only the cancel button.
    const auto buttons = panelParts<kit::Button>(sheet, [](const kit::Button& button) {
      return dynamic_cast<const VexActivityItem*>(&button) == nullptr;
    });
    return buttons.empty() ? nullptr : buttons.front();
  }

  kit::testing::TestHome home;
  // These are read after `home` is built, since members initialize in declaration order.
  const double S = kit::Screen::main().bounds().width();
  const double H = kit::Screen::main().bounds().height();
  std::shared_ptr<AppDelegate> appDelegate = std::make_shared<AppDelegate>();
  std::shared_ptr<kit::Window> window = kit::Window::create();
  std::shared_ptr<kit::ViewController> root = std::make_shared<kit::ViewController>();
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  kit::testing::TouchDriver touch{*window};
};

TEST_F(VexActivityTest, PanelGeometryFollowsTitleButtonsAndCancel) {
  struct Case {
    const char* name;
    bool title;
    size_t buttons;
    bool cancel;
    double firstRow;  // y of the first button row, when there are buttons
    double cancelY;   // y of the cancel button, when there is one
    double height;    // the panel's height
  };
  // With a title, the first row starts at 55 and rows are 95 apart, so six buttons give rows at 55
  // and 150. Cancel sits one step lower at 245, and the panel ends 60 below it at 305. Four
  // buttons give one row, with cancel at 150 and height 210.
  const Case cases[] = {
      {"title, six buttons, cancel", true, 6, true, 55, 245, 305},
      {"no title, six buttons, cancel", false, 6, true, 20, 210, 270},
      {"title, no buttons, cancel", true, 0, true, 0, 55, 115},
      {"cancel alone", false, 0, true, 0, 0, 80},
      {"title and six buttons, no cancel", true, 6, false, 55, 0, 245},
      {"title and four buttons", true, 4, true, 55, 150, 210},
  };
  // Four 70-wide columns share the width with five equal gaps. On a 375-wide screen, gap = (375 -
  // 280) / 5 = 19.
  const double gap = (S - 280) / 5;
  for (const Case& c : cases) {
    const std::vector<std::string> titles(kTitles.begin(), kTitles.begin() + c.buttons);
    const std::vector<std::string> images(kImages.begin(), kImages.begin() + c.buttons);
    auto sheet = VexActivity::create(c.title ? std::optional(kTitle) : std::nullopt, recorder, {},
                                     c.cancel ? std::optional<std::string>("取消") : std::nullopt,
                                     titles, images);
    ASSERT_TRUE(sheet) << c.name;
    EXPECT_EQ(sheet->frame(), kit::Screen::main().bounds()) << c.name;
    EXPECT_EQ(sheet->backGroundView()->frame(), kit::Rect(0, H - c.height, S, c.height)) << c.name;
    EXPECT_DOUBLE_EQ(sheet->VexActivityHeight(), c.height) << c.name;
    // The count covers the image buttons plus the cancel button when present.
    EXPECT_EQ(sheet->postionIndexNumber(), static_cast<long>(c.buttons + (c.cancel ? 1 : 0)));
    const auto found = items(*sheet);
    ASSERT_EQ(found.size(), c.buttons) << c.name;
    for (size_t i = 0; i < found.size(); ++i) {
      // Item i sits in column i % 4 and row i / 4, so item 5 is column 1 of the second row.
      const double x = gap + static_cast<double>(i % 4) * (gap + 70);
      const size_t row = i / 4;
      const double y = c.firstRow + static_cast<double>(row) * 95;
      EXPECT_EQ(found[i]->frame(), kit::Rect(x, y, 70, 75)) << c.name << " button " << i;
      EXPECT_EQ(found[i]->tag(), static_cast<int>(i));
    }
    auto cancel = cancelButton(*sheet);
    ASSERT_EQ(cancel != nullptr, c.cancel) << c.name;
    if (cancel) {
      EXPECT_EQ(cancel->frame(), kit::Rect(20, c.cancelY, S - 40, 40)) << c.name;
      // The cancel button's tag follows the last item's, which is how a tap on it is told apart
      // from an image button.
      EXPECT_EQ(cancel->tag(), static_cast<int>(c.buttons));
    }
  }
}

TEST_F(VexActivityTest, PanelSlidesUpAndButtonsPopIn) {
  auto sheet = usualSheet();
  ASSERT_TRUE(sheet);
  const auto& slides = sheet->backGroundView()->layer()->propertyAnimations();
  ASSERT_FALSE(slides.empty());
  // Every property animation on the panel lasts 0.25 s, which is why taps wait a full second after
  // showing.
  for (const auto& a : slides) EXPECT_DOUBLE_EQ(a.duration, 0.25);
  EXPECT_EQ(sheet->backGroundView()->backgroundColor(), kit::Color::fromRGB(243, 240, 235));
  EXPECT_EQ(sheet->backgroundColor(), kit::Color::black().withAlpha(0.2));

  const auto found = items(*sheet);
  ASSERT_EQ(found.size(), 6u);
  auto pop = std::dynamic_pointer_cast<kit::KeyframeAnimation>(
      found[5]->layer()->animationForKey("buttonAppear"));
  ASSERT_TRUE(pop);
  EXPECT_EQ(pop->keyPath, "transform.scale");
  // The scale steps up linearly from a quarter to full size, with the last key at 0.6, the whole
  // duration.
  EXPECT_EQ(pop->values, (std::vector<double>{0.25, 0.5, 0.75, 1}));
  EXPECT_EQ(pop->keyTimes, (std::vector<double>{0, 0.2, 0.4, 0.6}));
  EXPECT_DOUBLE_EQ(pop->duration, 0.6);
  EXPECT_EQ(pop->timingFunction, kit::TimingFunction::Linear);

  // The title is the panel's own label; the buttons' labels lie inside them.
  const auto labels = panelParts<kit::Label>(*sheet);
  ASSERT_FALSE(labels.empty());
  // The title is the last label the panel itself added.
  const auto& title = labels.back();
  EXPECT_EQ(title->frame(), kit::Rect(10, 10, S - 20, 35));
  EXPECT_EQ(title->text(), kTitle);
  EXPECT_DOUBLE_EQ(title->font().pointSize, 15);
  EXPECT_EQ(title->textColor(), kit::Color::fromRGB(255, 63, 63));
  EXPECT_EQ(title->numberOfLines(), 2);
  EXPECT_EQ(title->textAlignment(), kit::TextAlignment::Center);

  auto cancel = cancelButton(*sheet);
  ASSERT_TRUE(cancel);
  EXPECT_EQ(cancel->currentTitle(), "取消");
  EXPECT_DOUBLE_EQ(cancel->titleLabel()->font().pointSize, 17);
  EXPECT_EQ(cancel->titleColorForState(kit::ControlStateNormal), kit::Color::fromRGB(57, 56, 62));
  EXPECT_DOUBLE_EQ(cancel->layer()->borderWidth(), 0.5);
  auto background = cancel->backgroundImageForState(kit::ControlStateNormal);
  ASSERT_TRUE(background);
  EXPECT_EQ(background->pixelAt(0, 0), 0xFFFAFAFAu);
  EXPECT_DOUBLE_EQ(cancel->layer()->cornerRadius(), 5);
  EXPECT_TRUE(cancel->layer()->masksToBounds());
  EXPECT_EQ(cancel->layer()->borderColor(), kit::Color::fromRGB(200, 197, 192));

  // Each item lays out its own image and title.
  found[0]->layoutIfNeeded();
  EXPECT_EQ(found[0]->imageView()->frame(), kit::Rect(10, 0, 50, 50));
  EXPECT_EQ(found[0]->titleLabel()->frame(), kit::Rect(0, 55, 70, 20));
  EXPECT_EQ(found[0]->currentTitle(), "微信好友");
  EXPECT_TRUE(found[0]->currentImage());
  EXPECT_EQ(found[0]->titleColorForState(kit::ControlStateNormal), kit::Color::fromRGB(51, 51, 51));
  EXPECT_EQ(found[0]->titleColorForState(kit::ControlStateHighlighted), kit::Color::gray());
  EXPECT_DOUBLE_EQ(found[0]->titleLabel()->font().pointSize, 13);
}

TEST_F(VexActivityTest, MissingWeChatOrQQDisablesTheirEntries) {
  struct Case {
    bool wechat;
    bool qq;
    std::vector<bool> enabled;
  };
  // WeChat governs entries 0 and 1, QQ entries 3 and 4. Sina (2) and copy link (5) stay enabled in
  // every case.
  const Case cases[] = {
      {true, true, {true, true, true, true, true, true}},
      {false, true, {false, false, true, true, true, true}},
      {true, false, {true, true, true, false, false, true}},
      {false, false, {false, false, true, false, false, true}},
  };
  for (const Case& c : cases) {
    // The flags are set before each sheet is created, so each new sheet sees that case's values.
    kit::Configuration::shared().set("wechat_installed", c.wechat ? "true" : "false");
    kit::Configuration::shared().set("qq_installed", c.qq ? "true" : "false");
    auto sheet = usualSheet();
    const auto found = items(*sheet);
    ASSERT_EQ(found.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(found[i]->isEnabled(), c.enabled[i])
          << "wechat " << c.wechat << " qq " << c.qq << " index " << i;
    }
  }

  // A tap on a disabled entry neither reaches the delegate nor closes the sheet.
  kit::Configuration::shared().set("wechat_installed", "false");
  auto sheet = usualSheet();
  sheet->showInView(root->view());
  // One second lets the slide-in finish before the tap.
  home.advance(1);
  touch.tap(*items(*sheet)[0]);
  home.advance(0.5);
  EXPECT_TRUE(recorder->calls.empty());
  EXPECT_TRUE(sheet->isShow());
  EXPECT_EQ(sheet->superview(), root->view());
}

TEST_F(VexActivityTest, DisabledEntriesAreDrawnDimmed) {
  // The same sheet drawn twice, with and without WeChat; the image area of each entry compared.
  const auto drawSheet = [&](bool wechat, std::vector<kit::Rect>& imageAreas) {
    kit::Configuration::shared().set("wechat_installed", wechat ? "true" : "false");
    auto sheet = usualSheet();
    sheet->showInView(root->view());
    home.advance(1);
    imageAreas.clear();
    for (const auto& item : items(*sheet)) {
      // Converting to nullptr gives window coordinates, the same space as the rendered shot.
      imageAreas.push_back(item->imageView()->convertRectTo(item->imageView()->bounds(), nullptr));
    }
    auto shot = kit::Renderer::render(*window);
    sheet->removeFromSuperview();
    return shot;
  };
  std::vector<kit::Rect> areas;
  std::vector<kit::Rect> areasWithout;
  const auto installed = drawSheet(true, areas);
  const auto missing = drawSheet(false, areasWithout);
  ASSERT_EQ(areas.size(), 6u);
  // Equal areas mean both shots are compared pixel for pixel at the same places.
  ASSERT_EQ(areas, areasWithout);

  const double scale = kit::Screen::main().scale();
  const auto differingPixels = [&](const kit::Rect& r) {
    int count = 0;
    // Point coordinates are multiplied by the screen scale to index the shot's pixels.
    for (int y = int(r.minY() * scale); y < int(r.maxY() * scale); ++y) {
      for (int x = int(r.minX() * scale); x < int(r.maxX() * scale); ++x) {
        if (installed->pixelAt(x, y) != missing->pixelAt(x, y)) ++count;
      }
    }
    return count;
  };
  const double pixels = areas[0].width() * areas[0].height() * scale * scale;
  // More than a quarter of each WeChat image's pixels must change, while the other four images
  // stay identical.
  EXPECT_GT(differingPixels(areas[0]), pixels / 4) << "微信好友";
  EXPECT_GT(differingPixels(areas[1]), pixels / 4) << "微信朋友圈";
  for (size_t i = 2; i < 6; ++i) EXPECT_EQ(differingPixels(areas[i]), 0) << i;
}

TEST_F(VexActivityTest, AButtonTellsTheDelegateItsIndexThenTheSheetSlidesAway) {
  auto sheet = usualSheet();
  // showInWindow reaches the root controller's view through the application delegate's window.
  sheet->showInWindow();
  EXPECT_EQ(sheet->superview(), root->view());
  EXPECT_TRUE(sheet->isShow());
  home.advance(1);

  touch.tap(*items(*sheet)[2]);
  EXPECT_EQ(recorder->calls, (Calls{"image 2"}));
  // Right after the tap the panel collapses to zero height at the bottom edge, the start of the
  // slide away. The sheet only leaves its superview after 0.3 s.
  EXPECT_EQ(sheet->backGroundView()->frame(), kit::Rect(0, H, S, 0));
  EXPECT_TRUE(sheet->isShow()) << "still sliding away";
  home.advance(0.3);
  EXPECT_FALSE(sheet->isShow());
  EXPECT_FALSE(sheet->superview());
}

TEST_F(VexActivityTest, CancelAndTheLastButtonAreToldApart) {
  // With a cancel title the last tag is the cancel button.
  auto sheet = usualSheet();
  sheet->showInView(root->view());
  home.advance(1);
  // With a cancel title the cancel button holds the last tag, so it reaches didClickOnCancelButton
  // instead of the image callback.
  touch.tap(*cancelButton(*sheet));
  EXPECT_EQ(recorder->calls, (Calls{"cancel"}));

  // Without one, the last image button sends its own index.
  recorder->calls.clear();
  auto noCancel = usualSheet(std::nullopt);
  noCancel->showInView(root->view());
  home.advance(1);
  // Without cancel, tag 5 belongs to the last item and goes out as an image index.
  touch.tap(*items(*noCancel)[5]);
  EXPECT_EQ(recorder->calls, (Calls{"image 5"}));

  // A delegate that does not answer cancel hears nothing of it.
  auto silent = std::make_shared<Recorder>(false);
  auto third = VexActivity::create(kTitle, silent, {}, "取消", kTitles, kImages);
  third->showInView(root->view());
  home.advance(1);
  // The silent recorder declines cancel, yet the sheet still slides away and is removed 0.3 s
  // later.
  touch.tap(*cancelButton(*third));
  EXPECT_TRUE(silent->calls.empty());
  home.advance(0.3);
  EXPECT_FALSE(third->superview());
}

TEST_F(VexActivityTest, TapsOutsideTheButtons) {
  auto sheet = usualSheet();
  sheet->showInView(root->view());
  home.advance(1);
  const kit::Rect panel = sheet->backGroundView()->frame();

  // On the panel between the title and the buttons: swallowed, the sheet stays.
  touch.tap(kit::Point{S / 2, panel.minY() + 50});
  home.advance(0.5);
  EXPECT_TRUE(sheet->isShow());
  EXPECT_EQ(sheet->superview(), root->view());

  // Above the panel: closes without a message.
  touch.tap(kit::Point{S / 2, panel.minY() / 2});
  EXPECT_TRUE(sheet->isShow());
  home.advance(0.3);
  EXPECT_FALSE(sheet->isShow());
  EXPECT_FALSE(sheet->superview());
  EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(VexActivityTest, DelegatesAreHeldWeaklyAndTheOtherDelegateStandsInOnlyWithoutOne) {
  // The opening screen goes away while the sheet is up: the tap reaches nobody.
  std::weak_ptr<Recorder> gone;
  std::shared_ptr<VexActivity> sheet;
  {
    auto screen = std::make_shared<Recorder>();
    // `screen` dies at the end of the block. Expiry proves the sheet holds it only weakly, so the
    // later tap reaches nobody but the sheet still closes.
    gone = screen;
    sheet = VexActivity::create(kTitle, screen, {}, "取消", kTitles, kImages);
  }
  EXPECT_TRUE(gone.expired()) << "the sheet must not keep its delegate alive";
  sheet->showInView(root->view());
  home.advance(1);
  touch.tap(*items(*sheet)[0]);
  home.advance(0.3);
  EXPECT_FALSE(sheet->superview());

  auto other = std::make_shared<Recorder>();
  // With no delegate, the other delegate receives the tap through didClickOnButtonIndex, logged as
  // "button".
  auto withOther = VexActivity::create(kTitle, {}, other, "取消", kTitles, kImages);
  withOther->showInView(root->view());
  home.advance(1);
  touch.tap(*items(*withOther)[3]);
  EXPECT_EQ(other->calls, (Calls{"button 3"}));

  // Given both, only the delegate is kept.
  auto both = VexActivity::create(kTitle, recorder, other, "取消", kTitles, kImages);
  EXPECT_EQ(both->delegate(), recorder);
  EXPECT_FALSE(both->otherDelegate());
}

TEST_F(VexActivityTest, TitlesAndImagesOfDifferentLengthsAreRefused) {
  const std::vector<std::string> five(kTitles.begin(), kTitles.begin() + 5);
  // Title and image lists of different lengths make create return null. Two empty lists are
  // accepted.
  EXPECT_FALSE(VexActivity::create(kTitle, recorder, {}, "取消", five, kImages));
  EXPECT_FALSE(VexActivity::create(kTitle, recorder, {}, "取消", kTitles, {}));
  EXPECT_TRUE(VexActivity::create(kTitle, recorder, {}, "取消", {}, {}));
}

}  // namespace
}  // namespace mirthly
