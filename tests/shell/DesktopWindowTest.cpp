// The desktop window on SDL's dummy video driver (the test main sets it): desktop events
// in, touches, typing and clipboard changes out, and frames only when something changed.

#include "shell/DesktopWindow.h"

#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DesktopWindowFixture.h"
#include "cells/GlimBrowserImageView.h"
#include "kit/render/Renderer.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/GraphicsContext.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TextMeasurer.h"
#include "shell/FrameScaler.h"

namespace mirthly::shell {
namespace {

using DesktopWindowTest = DesktopWindowFixture;

TEST_F(DesktopWindowTest, DrawsOnlyWhatChangedAtMostOnceADisplayRefresh) {
  desktop.turn(0);
  EXPECT_EQ(desktop.framesDrawn(), 1);
  EXPECT_EQ(desktop.lastRegion(), (std::vector<kit::Rect>{{0, 0, 375, 667}}));
  // The window settles (it is shown and exposed), then draws nothing more.
  const auto settle = [&] {
    for (int i = 0; i < 5; ++i) {
      home.advance(FrameWatch::kFrameInterval);
      desktop.turn(0);
    }
  };
  settle();
  const long settled = desktop.framesDrawn();
  settle();
  EXPECT_EQ(desktop.framesDrawn(), settled);

  title->setText("新标题");
  title->setText("新的标题");
  desktop.turn(0);
  EXPECT_EQ(desktop.framesDrawn(), settled + 1);
  EXPECT_EQ(desktop.lastRegion(), (std::vector<kit::Rect>{title->frame()}));
  title->setText("标题");
  desktop.turn(0);
  home.advance(FrameWatch::kFrameInterval / 2);
  desktop.turn(0);
  EXPECT_EQ(desktop.framesDrawn(), settled + 1);  // not within one refresh of the last frame
  home.advance(FrameWatch::kFrameInterval / 2);
  desktop.turn(0);
  EXPECT_EQ(desktop.framesDrawn(), settled + 2);
  settle();
  EXPECT_EQ(desktop.framesDrawn(), settled + 2);
}

TEST_F(DesktopWindowTest, AStillScreenWithAGifScrolledAwayDrawsNoFrames) {
  auto scroll = std::make_shared<kit::ScrollView>(kit::Rect{0, 300, 375, 300});
  scroll->setContentSize({375, 3000});
  first->view()->addSubview(scroll);
  auto gif = kit::ImageView::create({0, 1000, 100, 100});
  gif->setImage(kit::Image::animated(
      {kit::ImageContext({4, 4}).image(), kit::ImageContext({4, 4}).image()}, {0.1, 0.1}));
  scroll->addSubview(gif);
  desktop.turn(0);
  const long settled = desktop.framesDrawn();
  for (int i = 0; i < 120; ++i) {
    home.advance(1.0 / 60);
    desktop.turn(0);
  }
  EXPECT_EQ(desktop.framesDrawn(), settled);
  // Scrolled into view it plays: a frame at each of its frames, of its box alone.
  scroll->setContentOffset({0, 900});
  for (int i = 0; i < 60; ++i) {
    home.advance(1.0 / 60);
    desktop.turn(0);
  }
  EXPECT_GE(desktop.framesDrawn(), settled + 10);
  EXPECT_LE(desktop.framesDrawn(), settled + 12);
  EXPECT_EQ(desktop.lastRegion(), (std::vector<kit::Rect>{{0, 400, 100, 100}}));
}

TEST_F(DesktopWindowTest, AFlingStepsWithTheFramesThatShowIt) {
  auto scroll = std::make_shared<kit::ScrollView>(kit::Rect{0, 300, 375, 300});
  scroll->setContentSize({375, 3000});
  first->view()->addSubview(scroll);
  desktop.turn(0);
  kit::testing::TouchDriver(*window).drag({187, 500}, {0, -100}, 0.1, {0, -800});
  ASSERT_TRUE(scroll->isDecelerating());
  // Time goes by without a frame: the list waits for it.
  const kit::Point released = scroll->contentOffset();
  home.advance(0.1);
  EXPECT_EQ(scroll->contentOffset(), released);
  // Each frame moves it a step and shows that step.
  for (int i = 0; i < 10; ++i) {
    const kit::Point before = scroll->contentOffset();
    const long drawn = desktop.framesDrawn();
    home.advance(FrameWatch::kFrameInterval);
    desktop.turn(0);
    EXPECT_GT(scroll->contentOffset().y, before.y) << "frame " << i;
    EXPECT_EQ(desktop.framesDrawn(), drawn + 1) << "frame " << i;
  }
}

TEST_F(DesktopWindowTest, FramesOfDamagedRegionsShowWhatAWholeFrameWould) {
  auto scroll = std::make_shared<kit::ScrollView>(kit::Rect{0, 300, 375, 300});
  scroll->setContentSize({375, 3000});
  for (int i = 0; i < 30; ++i) {
    auto row = kit::Label::create({10, i * 100.0 + 5, 300, 60});
    row->setText("第" + std::to_string(i) + "行");
    row->setBackgroundColor(i % 2 ? kit::Color::lightGray() : kit::Color::white());
    scroll->addSubview(row);
  }
  first->view()->addSubview(scroll);
  const auto matchesWholeFrame = [&] {
    const kit::ImagePtr whole = kit::Renderer::render(*window, {.scale = 2});
    cairo_surface_t* shown = desktop.shownFrame();
    cairo_surface_flush(shown);
    const int stride = cairo_image_surface_get_stride(shown);
    const int wholeStride = cairo_image_surface_get_stride(whole->surface());
    for (std::ptrdiff_t y = 0; y < 1334; ++y) {
      if (std::memcmp(cairo_image_surface_get_data(shown) + y * stride,
                      cairo_image_surface_get_data(whole->surface()) + y * wholeStride,
                      std::size_t{750} * 4) != 0) {
        return ::testing::AssertionFailure() << "row " << y << " differs";
      }
    }
    return ::testing::AssertionSuccess();
  };
  const auto frames = [&](int count) {
    for (int i = 0; i < count; ++i) {
      home.advance(1.0 / 60);
      desktop.turn(0);
    }
  };
  frames(3);
  EXPECT_TRUE(matchesWholeFrame());
  // A fling through the rows, a label changed, a screen pushed with its slide.
  kit::testing::TouchDriver(*window).drag({187, 500}, {0, -200}, 0.2, {0, -800});
  frames(30);
  EXPECT_TRUE(matchesWholeFrame()) << "after the fling";
  title->setText("另一个标题");
  frames(2);
  EXPECT_TRUE(matchesWholeFrame()) << "after the text";
  auto second = std::make_shared<kit::ViewController>();
  second->view()->setBackgroundColor(kit::Color::white());
  nav->pushViewController(second, true);
  frames(10);
  EXPECT_TRUE(matchesWholeFrame()) << "in the middle of the push";
  frames(40);
  EXPECT_TRUE(matchesWholeFrame()) << "after the push";
}

// The window's pixels after each step equal a whole repaint of the same moment, scaled as the
// window shows the phone: a list scrolled by whole pixels moves what it painted and paints the
// band that came into view, a fractional step repaints it, and a view over it is painted again.
TEST_F(DesktopWindowTest, AfterEachScrollStepTheWindowShowsAWholeRepaintAtEitherWindowSize) {
  auto list = std::make_shared<kit::ScrollView>(kit::Rect{0, 104, 375, 500});
  list->setBackgroundColor(kit::Color::white());
  list->setContentSize({375, 4000});
  for (int i = 0; i < 40; ++i) {
    auto row = kit::Label::create({10, i * 100.0 + 5, 250, 60});
    row->setText("第" + std::to_string(i) + "行 滚动");
    row->setBackgroundColor(i % 2 ? kit::Color::lightGray() : kit::Color::white());
    list->addSubview(row);
    // A picture drawn larger than its pixels, from its kept scaled copy.
    auto picture = kit::ImageView::create({270, i * 100.0 + 10, 90, 80});
    kit::ImageContext pixels({9, 8}, false, 1);
    pixels.context().setFillColor(kit::Color::fromRGB(i * 6, 120, 255 - i * 6));
    pixels.context().fillRect({0, 0, 9, 4});
    picture->setImage(pixels.image());
    list->addSubview(picture);
  }
  first->view()->addSubview(list);
  // Across the list's bottom edge, an opaque strip and one it shows through; a box over it.
  auto notice = kit::View::create({0, 530, 375, 30});
  notice->setBackgroundColor(kit::Color::fromRGB(250, 250, 210));
  first->view()->addSubview(notice);
  auto seeThrough = kit::View::create({0, 560, 375, 44});
  seeThrough->setBackgroundColor(kit::Color::fromRGB(20, 20, 120, 0.5));
  first->view()->addSubview(seeThrough);
  auto over = kit::View::create({300, 480, 60, 60});
  over->setBackgroundColor(kit::Color::fromRGB(255, 110, 39));
  first->view()->addSubview(over);

  const auto frames = [&](int count) {
    for (int i = 0; i < count; ++i) {
      home.advance(1.0 / 60);
      desktop.turn(0);
    }
  };
  const auto showsWholeRepaint = [&]() -> ::testing::AssertionResult {
    const kit::ImagePtr whole = kit::Renderer::render(*window, {.scale = 2});
    SDL_Surface* shown = SDL_GetWindowSurface(desktop.sdlWindow());
    if (shown == nullptr) return ::testing::AssertionFailure() << "no window surface";
    SDL_Surface* expected =
        SDL_CreateRGBSurfaceWithFormat(0, shown->w, shown->h, 32, shown->format->format);
    const PhoneViewport view(750, 1334, shown->w, shown->h);
    FrameScaler scaler;
    if (!scaler.copy(whole->surface(), view, expected, view.picture())) {
      SDL_FreeSurface(expected);
      return ::testing::AssertionFailure() << "the window's pixels are not 32-bit RGB";
    }
    const PixelRect& picture = view.picture();
    long differing = 0;
    int firstX = -1, firstY = -1;
    for (int y = picture.y; y < picture.y + picture.height; ++y) {
      const auto* a = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(shown->pixels) +
                                                      std::ptrdiff_t(y) * shown->pitch);
      const auto* b = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(expected->pixels) +
                                                      std::ptrdiff_t(y) * expected->pitch);
      for (int x = picture.x; x < picture.x + picture.width; ++x) {
        if ((a[x] & 0xffffffu) != (b[x] & 0xffffffu) && differing++ == 0) {
          firstX = x;
          firstY = y;
        }
      }
    }
    SDL_FreeSurface(expected);
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " window pixels differ, the first at ("
                                         << firstX << ", " << firstY << ")";
  };

  struct Step {
    const char* name;
    std::function<void()> change;
    // Whether the list's pixels move at the step's last frame (unsaid: either).
    std::optional<bool> moves;
  };
  const std::vector<Step> steps = {
      {"down by whole pixels",
       [&] {
         list->setContentOffset({0, 120.5});
       },
       true},
      {"up by whole pixels",
       [&] {
         list->setContentOffset({0, 80});
       },
       true},
      {"fractional",
       [&] {
         list->setContentOffset({0, 93.3});
       },
       false},
      {"a fling",
       [&] {
         kit::testing::TouchDriver(*window).drag({187, 500}, {0, -150}, 0.1, {0, -1500});
         for (int i = 0; i < 600 && list->isDecelerating(); ++i) frames(1);
       },
       std::nullopt},
      {"to a whole offset",
       [&] {
         list->setContentOffset({0, 200});
       },
       std::nullopt},
      {"under a view that moves",
       [&] {
         over->setFrame({280, 380, 60, 60});
         list->setContentOffset({0, 230});
       },
       true},
      {"back to the top",
       [&] {
         list->setContentOffset({0, 0});
       },
       true},
  };
  for (const auto& size : {std::pair{750, 1334}, std::pair{575, 1024}}) {
    SDL_SetWindowSize(desktop.sdlWindow(), size.first, size.second);
    frames(3);
    ASSERT_TRUE(showsWholeRepaint()) << size.first << " wide, at first";
    // The list's first scroll there: from then on the window knows where it painted it.
    list->setContentOffset({0, 10});
    frames(1);
    for (const Step& step : steps) {
      const long drawn = desktop.framesDrawn();
      step.change();
      frames(1);
      EXPECT_GT(desktop.framesDrawn(), drawn) << step.name;
      if (step.moves) {
        EXPECT_EQ(!desktop.lastMoves().empty(), *step.moves) << step.name << ", " << size.first;
      }
      EXPECT_TRUE(showsWholeRepaint()) << step.name << ", " << size.first << " wide";
    }
  }
}

TEST_F(DesktopWindowTest, TheMouseIsAFinger) {
  click(kit::testing::TouchDriver::centerOf(*next));
  EXPECT_EQ(nav->viewControllers().size(), 2u);
}

TEST_F(DesktopWindowTest, TheWheelDragsWhatIsUnderThePointer) {
  auto scroll = std::make_shared<kit::ScrollView>(kit::Rect{0, 300, 375, 300});
  scroll->setContentSize({375, 3000});
  first->view()->addSubview(scroll);
  window->layoutPass();

  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  const SDL_Point pixel = desktop.windowPixelOf({187.5, 450});
  move.motion.x = pixel.x;
  move.motion.y = pixel.y;
  push(move);
  for (int notch = 0; notch < 3; ++notch) {
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -1;  // towards the member: what is below comes up
    push(wheel);
    desktop.turn(0);
    home.advance(1.0 / 60);
  }
  // The wheel's finger stays down while the wheel turns, and lifts once it has rested for
  // kWheelIdleSeconds of run-loop time.
  home.advance(WheelGestures::kWheelIdleSeconds - 2.0 / 60);
  desktop.turn(0);
  EXPECT_EQ(window->touchDispatcher().activeTouches().size(), 1u);
  home.advance(2.0 / 60);
  desktop.turn(0);
  EXPECT_TRUE(window->touchDispatcher().activeTouches().empty());
  home.advance(1);
  EXPECT_GT(scroll->contentOffset().y, 0);
}

TEST_F(DesktopWindowTest, AWindowOfAnotherShapeShowsThePhoneUnstretchedAndTapsLandOnIt) {
  SDL_Window* sdlWindow = desktop.sdlWindow();
  ASSERT_NE(sdlWindow, nullptr);
  SDL_SetWindowSize(sdlWindow, 900, 1000);
  desktop.turn(0);
  home.advance(FrameWatch::kFrameInterval);
  desktop.turn(0);

  // 750 x 1334 phone pixels in 900 x 1000: the height limits, the width follows it.
  const double scale = 1000.0 / 1334;
  const double width = 750 * scale;
  const double left = (900 - width) / 2;
  const PixelRect picture = desktop.viewport().picture();
  EXPECT_NEAR(picture.x, left, 1);
  EXPECT_EQ(picture.y, 0);
  EXPECT_NEAR(picture.width, width, 1);
  EXPECT_EQ(picture.height, 1000);

  // Drawn so: the margins filled, the phone's white screen inside them, not stretched over them.
  SDL_Surface* shown = SDL_GetWindowSurface(sdlWindow);
  ASSERT_NE(shown, nullptr);
  const auto pixel = [&](int x, int y) {
    Uint8 r = 0, g = 0, b = 0;
    const auto* row = static_cast<const Uint8*>(shown->pixels) + std::ptrdiff_t(y) * shown->pitch;
    SDL_GetRGB(*reinterpret_cast<const Uint32*>(row + std::ptrdiff_t(x) * 4), shown->format, &r, &g,
               &b);
    return std::array<int, 3>{r, g, b};
  };
  EXPECT_EQ(pixel(20, 500), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(pixel(880, 500), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(pixel(450, 900), (std::array<int, 3>{255, 255, 255}));

  // A click on the margin beside the button reaches nothing; one on the button's middle, placed
  // by the window's own geometry, pushes the next screen.
  const kit::Point middle = kit::testing::TouchDriver::centerOf(*next);
  const auto clickAt = [&](int x, int y) {
    for (const Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
      SDL_Event e{};
      e.type = type;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.x = x;
      e.button.y = y;
      push(e);
      desktop.turn(0);
      home.advance(0.05);
    }
  };
  clickAt(static_cast<int>(left / 2), static_cast<int>(middle.y * 2 * scale));
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  clickAt(static_cast<int>(left + middle.x * 2 * scale), static_cast<int>(middle.y * 2 * scale));
  EXPECT_EQ(nav->viewControllers().size(), 2u);
}

TEST(DesktopWindowPlacementTest, TheFirstWindowFitsTheUsableAreaWithItsFrame) {
  struct Case {
    const char* desktop;
    PixelRect usable;
    WindowFrame frame;
  };
  const Case cases[] = {
      {"large, no frame", {0, 0, 2560, 1600}, {}},
      {"1080 high with a bottom panel and a title bar", {0, 0, 1920, 1040}, {30, 2, 2, 2}},
      {"a panel on the left", {64, 0, 1216, 800}, {24, 1, 1, 1}},
      {"narrow", {0, 27, 500, 2000}, {20, 4, 4, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desktop);
    const PixelRect window = PhoneViewport::firstWindow(750, 1334, c.usable, c.frame);
    // Never larger than the phone, in the phone's proportions.
    EXPECT_LE(window.width, 750);
    EXPECT_LE(window.height, 1334);
    EXPECT_NEAR(double(window.width) / window.height, 750.0 / 1334, 0.01);
    // With its frame, inside the usable area.
    EXPECT_GE(window.x - c.frame.left, c.usable.x);
    EXPECT_GE(window.y - c.frame.top, c.usable.y);
    EXPECT_LE(window.x + window.width + c.frame.right, c.usable.x + c.usable.width);
    EXPECT_LE(window.y + window.height + c.frame.bottom, c.usable.y + c.usable.height);
    // As large as fits: one side fills the room, or the phone is shown at its own size.
    const bool fillsASide = window.width + c.frame.left + c.frame.right >= c.usable.width - 1 ||
                            window.height + c.frame.top + c.frame.bottom >= c.usable.height - 1;
    EXPECT_TRUE(fillsASide || (window.width == 750 && window.height == 1334));
  }
}

TEST_F(DesktopWindowTest, CtrlAndTheWheelPinchTheViewersPictureAroundThePointer) {
  auto page = GlimBrowserImageView::create({0, 0, 375, 667});
  page->setImage(kit::ImageContext({320, 480}).image());
  first->view()->addSubview(page);
  window->layoutPass();
  ASSERT_DOUBLE_EQ(page->zoomScale(), 1);

  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  const SDL_Point pixel = desktop.windowPixelOf({187.5, 333});
  move.motion.x = pixel.x;
  move.motion.y = pixel.y;
  push(move);
  desktop.turn(0);
  const auto turnWheel = [&](int notches, SDL_Keymod mods) {
    SDL_SetModState(mods);
    for (int i = 0; i < std::abs(notches); ++i) {
      SDL_Event wheel{};
      wheel.type = SDL_MOUSEWHEEL;
      wheel.wheel.y = notches > 0 ? 1 : -1;
      push(wheel);
      desktop.turn(0);
      home.advance(1.0 / 60);
    }
    SDL_SetModState(KMOD_NONE);
    // The fingers lift once the wheel has rested.
    home.advance(WheelGestures::kWheelIdleSeconds);
    desktop.turn(0);
    EXPECT_TRUE(window->touchDispatcher().activeTouches().empty());
    home.advance(1);
  };

  // Away from the member with Ctrl: the fingers spread, the picture grows.
  turnWheel(4, KMOD_LCTRL);
  EXPECT_GT(page->zoomScale(), 1.2);
  // Towards the member with Ctrl: they close, the picture shrinks back.
  turnWheel(-8, KMOD_RCTRL);
  EXPECT_LT(page->zoomScale(), 1.01);
  // Without Ctrl the wheel drags, as before: no zoom.
  const double before = page->zoomScale();
  turnWheel(3, KMOD_NONE);
  EXPECT_DOUBLE_EQ(page->zoomScale(), before);
}

TEST_F(DesktopWindowTest, TypingGoesToTheFirstResponder) {
  text("不该出现");  // nothing is first responder yet
  click(kit::testing::TouchDriver::centerOf(*field));
  ASSERT_TRUE(field->isFirstResponder());
  EXPECT_EQ(SDL_IsTextInputActive(), SDL_TRUE);

  text("你好");
  text("ab");
  key(SDLK_BACKSPACE);
  key(SDLK_RETURN);
  EXPECT_EQ(field->text(), "你好a");
  EXPECT_EQ(returns, 1);

  field->resignFirstResponder();
  desktop.turn(0);
  EXPECT_EQ(SDL_IsTextInputActive(), SDL_FALSE);
}

// Typing "typed", Backspace twice, Left, "X", a click between "t" and "y", then "Z"; then the
// other caret keys, Delete, and both ways to paste the desktop's clipboard.
TEST_F(DesktopWindowTest, TheCaretKeysAClickAndPasteActAtTheCaret) {
  click(kit::testing::TouchDriver::centerOf(*field));
  ASSERT_TRUE(field->isFirstResponder());
  text("typed");
  key(SDLK_BACKSPACE);
  key(SDLK_BACKSPACE);
  key(SDLK_LEFT);
  text("X");
  EXPECT_EQ(field->text(), "tyXp");
  kit::TextLayoutParams params;
  params.defaultFont = field->font();
  const double afterT =
      kit::TextMeasurer::current().measure(kit::AttributedString("t"), params).width;
  click({field->frame().x() + afterT + 1, field->frame().midY()});
  text("Z");
  EXPECT_EQ(field->text(), "tZyXp");
  key(SDLK_HOME);
  key(SDLK_DELETE);
  key(SDLK_RIGHT);
  EXPECT_EQ(field->text(), "ZyXp");
  EXPECT_EQ(field->selectedRange().location, 1u);

  // The desktop's clipboard as it is at the key, whether or not its change was announced.
  SDL_SetClipboardText("粘");
  key(SDLK_v, KMOD_CTRL);
  EXPECT_EQ(field->text(), "Z粘yXp");
  key(SDLK_END);
  SDL_SetClipboardText("贴");
  key(SDLK_INSERT, KMOD_SHIFT);
  EXPECT_EQ(field->text(), "Z粘yXp贴");
  // Without the modifier neither key pastes.
  key(SDLK_v);
  key(SDLK_INSERT);
  EXPECT_EQ(field->text(), "Z粘yXp贴");
}

TEST_F(DesktopWindowTest, TheClipboardAndThePasteboardFollowEachOther) {
  kit::Pasteboard::general().setString("http://share.test/p/detail/1.html");
  char* desktopText = SDL_GetClipboardText();
  EXPECT_STREQ(desktopText, "http://share.test/p/detail/1.html");
  SDL_free(desktopText);

  SDL_SetClipboardText("从桌面复制");
  SDL_Event update{};
  update.type = SDL_CLIPBOARDUPDATE;
  push(update);
  desktop.turn(0);
  EXPECT_EQ(kit::Pasteboard::general().string(), std::optional<std::string>("从桌面复制"));
}

TEST_F(DesktopWindowTest, ClosingTheWindowEndsTheLoop) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
  EXPECT_FALSE(desktop.turn(0));
  EXPECT_TRUE(desktop.isClosed());
}

}  // namespace
}  // namespace mirthly::shell
