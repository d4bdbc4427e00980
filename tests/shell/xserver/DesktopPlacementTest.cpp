// The desktop window on a real X server with a window manager and a panel that reserves the
// bottom 30 pixels (work area 1920 × 1050): the window manager frames the window some time after
// it opens, and the window must then lie inside the work area with its frame, the phone shrunk
// to fit. A window the member moves afterwards stays where they put it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "XSession.h"
#include "kit/testing/TestHome.h"
#include "shell/DesktopWindow.h"
// Last: Xlib's macros (None among them) would break the headers above.
#include <SDL_syswm.h>

namespace mirthly::shell {

void PrintTo(const PixelRect& r, std::ostream* out) {
  *out << "(" << r.x << ", " << r.y << ", " << r.width << " × " << r.height << ")";
}

namespace {

// How long the window manager may take to frame a window on a loaded machine: a safety net.
constexpr double kFramingSeconds = 60;

XWindow xWindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

bool inside(const PixelRect& inner, const PixelRect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y &&
         inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

// Where SDL (and so the app) believes the window's contents are.
PixelRect sdlContents(SDL_Window* window) {
  PixelRect r;
  SDL_GetWindowPosition(window, &r.x, &r.y);
  SDL_GetWindowSize(window, &r.width, &r.height);
  return r;
}

class DesktopPlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.ready()) << session.error();
    ::setenv("DISPLAY", session.display().c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
  }
  void TearDown() override {
    ::unsetenv("DISPLAY");
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  }

  // Turns the window until `done` holds (the safety net aside).
  bool turnUntil(DesktopWindow& desktop, const std::function<bool()>& done) {
    return XSession::waitFor(
        [&] {
          desktop.turn(10);
          return done();
        },
        kFramingSeconds);
  }

  kit::testing::TestHome home;
  XSession session{1920, 1080, 30};
};

TEST_F(DesktopPlacementTest, TheFramedWindowLiesInsideTheWorkAreaAndStaysWhereTheMemberMovesIt) {
  const PixelRect workArea = session.workArea();
  ASSERT_EQ(workArea, (PixelRect{0, 0, 1920, 1050}));
  DesktopWindow desktop;
  std::string error;
  ASSERT_TRUE(desktop.open(&error)) << error;
  const XWindow window = xWindowOf(desktop.sdlWindow());
  ASSERT_NE(window, 0u);

  // Framed, and settled: the app has seen the frame, and the server shows the window where the
  // app last put it.
  const bool settled = turnUntil(desktop, [&] {
    int top = 0;
    SDL_GetWindowBordersSize(desktop.sdlWindow(), &top, nullptr, nullptr, nullptr);
    return session.isFramed(window) && top > 0 &&
           sdlContents(desktop.sdlWindow()) == session.contentsOf(window);
  });
  ASSERT_TRUE(settled) << "framed: " << session.isFramed(window);
  const PixelRect frame = session.frameOf(window);
  const PixelRect contents = session.contentsOf(window);
  EXPECT_TRUE(inside(frame, workArea)) << ::testing::PrintToString(frame);
  // The phone (750 × 1334 pixels) shrunk to the height the frame leaves, its proportions kept.
  EXPECT_EQ(contents.height, workArea.height - (frame.height - contents.height));
  EXPECT_NEAR(contents.width, 750.0 * contents.height / 1334, 1);

  // The member drags it elsewhere: it stays there, turn after turn.
  const PixelRect moved{200, 10, frame.width, frame.height};
  session.moveFrame(window, moved.x, moved.y);
  ASSERT_TRUE(turnUntil(desktop, [&] {
    return session.frameOf(window) == moved &&
           sdlContents(desktop.sdlWindow()) == session.contentsOf(window);
  })) << ::testing::PrintToString(session.frameOf(window));
  for (int i = 0; i < 20; ++i) desktop.turn(10);
  EXPECT_EQ(session.frameOf(window), moved);
  EXPECT_EQ(sdlContents(desktop.sdlWindow()), session.contentsOf(window));
}

}  // namespace
}  // namespace mirthly::shell
