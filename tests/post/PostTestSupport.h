#pragma once
// The posting screen presented in a phone-sized window over a plain screen (against the fake
// network or a real server), with an album of pictures made by the test and a finger on the manual
// clock.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "common/MemberSession.h"
#include "kit/controls/Toast.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/media/ImageData.h"
#include "kit/media/NamedImages.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/media/PhotoPickerController.h"
#include "kit/testing/FakeTransport.h"
#include "kit/testing/TestHome.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/GraphicsContext.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TextMeasurer.h"
#include "kit/ui/Window.h"
#include "post/PostViewController.h"
#include "tests/account/AccountTestSupport.h"

namespace mirthly::posttest {

// A 1×1 GIF; `size` pads it with bytes after its trailer (still a GIF to every reader).
inline std::string gifBytes(size_t size = 0) {
  static const unsigned char gif[] = {'G', 'I', 'F',  '8',  '9',  'a', 1, 0,   1,   0,    0x80,
                                      0,   0,   0xff, 0xff, 0xff, 0,   0, 0,   '!', 0xf9, 4,
                                      1,   0,   0,    0,    0,    ',', 0, 0,   0,   0,    1,
                                      0,   1,   0,    0,    0,    2,   2, 'D', 1,   0,    ';'};
  std::string bytes(reinterpret_cast<const char*>(gif), sizeof gif);
  if (size > bytes.size()) bytes.resize(size, '\0');
  return bytes;
}

// A JPEG of one colour, `width` × `height` pixels.
inline std::string jpegBytes(double width = 40, double height = 30) {
  kit::ImageContext context({width, height}, true, 1);
  context.context().setFillColor(kit::Color::fromRGB(200, 80, 40));
  context.context().fillRect({0, 0, width, height});
  return *kit::JPEGRepresentation(context.image(), 0.9);
}

// The showing button under `root` with this background picture (the strip's badges).
inline std::shared_ptr<kit::Button> buttonWithBackground(const std::shared_ptr<kit::View>& root,
                                                         const std::string& image) {
  auto found = testing::viewsOf<kit::Button>(root, [&](const kit::Button& b) {
    return b.currentBackgroundImage() && b.currentBackgroundImage()->name() == image &&
           testing::isShowing(b);
  });
  return found.size() == 1 ? found.front() : nullptr;
}

class PostScreenBase : public ::testing::Test {
 protected:
  PostScreenBase() {
    kit::installNamedImageProvider();
    kit::Toast::clearHistory();
    kit::TextMeasurer::setCurrent(kit::TextMeasurer::fixed());
    kit::PhotoAlbum::shared().setFolder(album);
    kit::files::createDirectories(album);
  }
  ~PostScreenBase() override { kit::PhotoAlbum::shared().setFolder({}); }

  void addToAlbum(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(kit::files::writeAtomically(album / name, bytes));
  }
  void signIn() { kit::UserDefaults::standard().setBool(MemberSession::kLogin, true); }

  // Presents the posting screen over a plain screen.
  void open() {
    root = std::make_shared<kit::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    screen = PostViewController::create();
    root->presentViewController(screen, false);
    window->layoutPass();
  }

  std::shared_ptr<kit::View> screenView() { return screen->view(); }
  std::shared_ptr<kit::Button> button(const std::string& title) {
    return testing::buttonTitled(screenView(), title);
  }
  std::shared_ptr<kit::Button> addButton() { return buttonWithBackground(screenView(), "append"); }
  std::shared_ptr<kit::Button> deleteBadge() {
    return buttonWithBackground(screenView(), "delete");
  }
  std::shared_ptr<kit::ImageView> stripPicture() {
    auto found = testing::viewsOf<kit::ImageView>(screen->bottom()->collectionView());
    return found.size() == 1 ? found.front() : nullptr;
  }
  bool captionShowing() { return testing::labelWithText(screenView(), "发图片") != nullptr; }
  void tap(const std::shared_ptr<kit::View>& view) {
    ASSERT_TRUE(view);
    touch.tap(*view);
    touch.wait(0.05);
  }

  // Taps the add button, checks the album picture at `index` in the picker and taps "完成";
  // then lets the picker close and the picture be read.
  void pick(size_t index) {
    tap(addButton());
    touch.wait(0.6);
    auto nav =
        std::dynamic_pointer_cast<kit::NavigationController>(screen->presentedViewController());
    ASSERT_TRUE(nav);
    auto picker = std::dynamic_pointer_cast<kit::PhotoPickerController>(nav->topViewController());
    ASSERT_TRUE(picker);
    window->layoutPass();
    auto cell = picker->collectionView()->cellForItemAtIndexPath(
        kit::IndexPath::indexPathForItem(static_cast<long>(index), 0));
    ASSERT_TRUE(cell);
    tap(cell);
    tap(picker->doneButton());
    touch.wait(0.6);
    window->layoutPass();
  }

  // Types into the text view (tapping it first).
  void write(const std::string& text) {
    tap(screen->textView());
    ASSERT_TRUE(touch.typeText(text));
  }

  // Picture files the screen has in Documents now.
  size_t documentFiles() {
    size_t n = 0;
    for (const auto& p : kit::files::subpaths(kit::paths::documents())) {
      const auto ext = p.extension();
      if (ext == ".jpg" || ext == ".gif") ++n;
    }
    return n;
  }

  static kit::Json answer(const std::string& status, const std::string& info,
                          kit::Json extra = kit::Json::object()) {
    extra["Status"] = status;
    extra["Info"] = info;
    return extra;
  }

  kit::testing::TestHome home;
  std::filesystem::path album = home.path() / "album";
  std::shared_ptr<kit::Window> window = kit::Window::create();
  kit::testing::TouchDriver touch{*window};
  std::shared_ptr<kit::ViewController> root;
  std::shared_ptr<PostViewController> screen;
};

// The same against the fake network.
class PostScreenTest : public PostScreenBase {
 protected:
  kit::testing::FakeTransport net;
};

}  // namespace mirthly::posttest
