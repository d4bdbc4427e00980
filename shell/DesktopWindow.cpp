#include "shell/DesktopWindow.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "kit/foundation/Log.h"
#include "kit/foundation/RunLoop.h"
#include "kit/render/Renderer.h"
#include "kit/ui/Application.h"
#include "kit/ui/FrameClock.h"
#include "kit/ui/LayerAnimation.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"

namespace mirthly::shell {

DesktopWindow::DesktopWindow() = default;

DesktopWindow::~DesktopWindow() {
  if (window_) kit::FrameClock::main().setDriven(false);
  if (wakeEvent_ != 0) kit::RunLoop::main().setWakeHandler({});
  if (windowFrame_) cairo_surface_destroy(windowFrame_);
  if (frame_) cairo_surface_destroy(frame_);
  if (frameSurface_) SDL_FreeSurface(frameSurface_);
  if (window_) SDL_DestroyWindow(window_);
  if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool DesktopWindow::open(std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why + ": " + SDL_GetError();
    return false;
  };
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("cannot start the video system");
  sdlStarted_ = true;

  const kit::Rect screen = kit::Screen::main().bounds();
  scale_ = kit::Screen::main().scale();
  pixelWidth_ = static_cast<int>(screen.size.width * scale_);
  pixelHeight_ = static_cast<int>(screen.size.height * scale_);
  // A phone at scale 2 is taller than many desktops: the window shrinks to fit the usable area
  // (panels and docks left out) with its frame, the picture and the mouse keep their phone pixels.
  SDL_Rect usable{};
  PixelRect area;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    area = {usable.x, usable.y, usable.w, usable.h};
  }
  const PixelRect first = PhoneViewport::firstWindow(pixelWidth_, pixelHeight_, area, {});
  const int x = area.width > 0 ? first.x : int(SDL_WINDOWPOS_CENTERED);
  const int y = area.width > 0 ? first.y : int(SDL_WINDOWPOS_CENTERED);
  window_ = SDL_CreateWindow("Mirthly", x, y, first.width, first.height, SDL_WINDOW_RESIZABLE);
  if (!window_) return fail("cannot open a window");
  // The window's frames are the beat its motions step to.
  kit::FrameClock::main().setDriven(true);
  if (area.width > 0) {
    usable_ = area;
    made_ = first;
    placed_ = false;
    placementDeadline_ = SDL_GetTicks64() + kFrameWaitMilliseconds;
    placeOnceFramed();
  }
  // Frames go to the window's own surface, so a frame sends the desktop only the parts it
  // repainted.
  // SDL would otherwise back the surface with a GPU texture, which on a desktop without one
  // (software OpenGL) costs a tenth of a core at rest; the desktop's own shared memory is cheap.
  // The environment can still ask for the texture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!SDL_GetWindowSurface(window_)) return fail("cannot draw in the window");
  frame_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth_, pixelHeight_);
  if (cairo_surface_status(frame_) != CAIRO_STATUS_SUCCESS) return fail("cannot make the frame");
  frameSurface_ = SDL_CreateRGBSurfaceWithFormatFrom(
      cairo_image_surface_get_data(frame_), pixelWidth_, pixelHeight_, 32,
      cairo_image_surface_get_stride(frame_), SDL_PIXELFORMAT_ARGB8888);
  if (!frameSurface_) return fail("cannot make the frame");
  SDL_SetSurfaceBlendMode(frameSurface_, SDL_BLENDMODE_NONE);  // copied, not blended

  // A task posted from another thread (a network answer) or a new timer wakes the event wait.
  wakeEvent_ = SDL_RegisterEvents(1);
  if (wakeEvent_ != Uint32(-1)) {
    kit::RunLoop::main().setWakeHandler([type = wakeEvent_, pending = wakePending_] {
      if (pending->exchange(true)) return;
      SDL_Event wake{};
      wake.type = type;
      SDL_PushEvent(&wake);
    });
  } else {
    wakeEvent_ = 0;
  }

  keys_.start();
  frameWatch_.invalidate();
  return true;
}

void DesktopWindow::placeOnceFramed() {
  // The window manager frames the window some time after it is shown (the frame's size reaches
  // the window with the events of a later turn): until then the window was made to fit without
  // a frame. Once the frame is known the window is made smaller to fit with it and placed, once;
  // a window the member moved or resized after that stays as they left it.
  if (placed_) return;
  WindowFrame frame;
  if (SDL_GetWindowBordersSize(window_, &frame.top, &frame.left, &frame.bottom, &frame.right) !=
          0 ||
      SDL_GetTicks64() > placementDeadline_) {
    placed_ = true;  // no frame to wait for, or none came
    return;
  }
  if (frame.top + frame.left + frame.bottom + frame.right <= 0) return;
  placed_ = true;
  int width = 0, height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  if (width != made_.width || height != made_.height) return;  // already resized by the member
  const PixelRect framed = PhoneViewport::firstWindow(pixelWidth_, pixelHeight_, usable_, frame);
  SDL_SetWindowSize(window_, framed.width, framed.height);
  SDL_SetWindowPosition(window_, framed.x, framed.y);
}

PhoneViewport DesktopWindow::viewport() const {
  int width = pixelWidth_, height = pixelHeight_;
  if (window_) SDL_GetWindowSize(window_, &width, &height);
  return {pixelWidth_, pixelHeight_, width, height};
}

int DesktopWindow::run() {
  while (turn(-1)) {
  }
  return 0;
}

bool DesktopWindow::waitForEvent(SDL_Event& event, int most) {
  if (!placed_) most = most < 0 ? kFramePollMilliseconds : std::min(most, kFramePollMilliseconds);
  if (most == 0) return SDL_PollEvent(&event) != 0;
  kit::RunLoop& loop = kit::RunLoop::main();
  const double now = loop.now();
  double due = loop.nextTimerDue();
  if (loop.pendingTaskCount() > 0) due = now;
  due = std::min(due, wheel_.idleEnd());
  if (auto window = appWindow()) due = std::min(due, frameWatch_.nextFrameDue(*window, now));
  if (most > 0) due = std::min(due, now + most / 1000.0);
  if (!std::isfinite(due)) return SDL_WaitEventTimeout(&event, -1) != 0;
  // SDL waits whole milliseconds (its offscreen driver in steps of one): it waits those before
  // the due time less one, and the rest is slept on the clock itself, so a frame comes on its
  // beat rather than up to a millisecond late, or early only to wait again.
  const double wholeMilliseconds = std::floor((due - now) * 1000) - 1;
  if (wholeMilliseconds >= 1 &&
      SDL_WaitEventTimeout(&event, static_cast<int>(std::min(wholeMilliseconds, 3600e3))) != 0) {
    return true;
  }
  if (!loop.hasManualClock()) {
    const double left = due - loop.now();
    if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
  }
  return SDL_PollEvent(&event) != 0;
}

bool DesktopWindow::turn(int waitMilliseconds) {
  SDL_Event event;
  if (waitForEvent(event, waitMilliseconds)) {
    handleEvent(event);
    while (SDL_PollEvent(&event) != 0) handleEvent(event);
  }
  placeOnceFramed();
  kit::RunLoop::main().runOnce();
  wheel_.endIfIdle(appWindow().get());
  keys_.syncTextInput(appWindow().get());
  auto window = appWindow();
  const double now = kit::currentMediaTime();
  if (window && !closed_ && frameWatch_.nextFrameDue(*window, now) <= now) {
    // The motions on the beat step for this frame, then it shows what changed.
    kit::FrameClock::main().step();
    std::vector<kit::WindowMove> moves;
    const std::vector<kit::Rect> region = frameWatch_.damage(*window, now, scale_, &moves);
    if (!region.empty() || !moves.empty()) draw(region, moves, now);
    frameWatch_.presented(now);
  }
  return !closed_;
}

std::shared_ptr<kit::Window> DesktopWindow::appWindow() const {
  return kit::Application::shared().keyWindow();
}

kit::Point DesktopWindow::toPoints(int x, int y) const {
  // Window pixels to phone pixels (the window may be shrunk to fit, or resized), then points.
  const kit::Point pixel = viewport().phonePixelAt(x, y);
  return {pixel.x / scale_, pixel.y / scale_};
}

SDL_Point DesktopWindow::windowPixelOf(kit::Point point) const {
  const kit::Point pixel = viewport().windowPixelOf({point.x * scale_, point.y * scale_});
  return {static_cast<int>(pixel.x), static_cast<int>(pixel.y)};
}

void DesktopWindow::handleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      closed_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        frameWatch_.invalidate();
        fillMargins_ = true;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      mouseButton(event.button, event.type == SDL_MOUSEBUTTONDOWN);
      break;
    case SDL_MOUSEMOTION:
      mouseMotion(event.motion);
      break;
    case SDL_MOUSEWHEEL:
      // The mouse finger, while down, has the screen to itself.
      if (auto window = appWindow(); window && !mouseDown_)
        wheel_.wheel(*window, event.wheel, lastMouse_);
      break;
    case SDL_KEYDOWN:
    case SDL_TEXTEDITING:
    case SDL_TEXTINPUT:
    case SDL_CLIPBOARDUPDATE:
      keys_.handleEvent(event, appWindow().get());
      break;
    default:
      if (wakeEvent_ != 0 && event.type == wakeEvent_) wakePending_->store(false);
      break;
  }
}

void DesktopWindow::mouseButton(const SDL_MouseButtonEvent& event, bool down) {
  if (event.button != SDL_BUTTON_LEFT) return;
  auto window = appWindow();
  if (!window) return;
  lastMouse_ = toPoints(event.x, event.y);
  if (down == mouseDown_) return;
  mouseDown_ = down;
  window->sendTouch(down ? kit::TouchPhase::Began : kit::TouchPhase::Ended, lastMouse_,
                    kMouseTouch);
}

void DesktopWindow::mouseMotion(const SDL_MouseMotionEvent& event) {
  lastMouse_ = toPoints(event.x, event.y);
  if (!mouseDown_) return;
  if (auto window = appWindow()) {
    window->sendTouch(kit::TouchPhase::Moved, lastMouse_, kMouseTouch);
  }
}

cairo_surface_t* DesktopWindow::windowPixels(SDL_Surface* screen) {
  const SDL_PixelFormat* format = screen->format;
  if (screen->w != pixelWidth_ || screen->h != pixelHeight_ || SDL_MUSTLOCK(screen) ||
      format->BytesPerPixel != 4 || format->Rmask != 0xff0000 || format->Gmask != 0xff00 ||
      format->Bmask != 0xff) {
    return nullptr;
  }
  if (windowFrame_ && cairo_image_surface_get_data(windowFrame_) == screen->pixels)
    return windowFrame_;
  if (windowFrame_) cairo_surface_destroy(windowFrame_);
  windowFrame_ =
      cairo_image_surface_create_for_data(static_cast<unsigned char*>(screen->pixels),
                                          CAIRO_FORMAT_RGB24, screen->w, screen->h, screen->pitch);
  if (cairo_surface_status(windowFrame_) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(windowFrame_);
    windowFrame_ = nullptr;
  }
  return windowFrame_;
}

void DesktopWindow::draw(const std::vector<kit::Rect>& region,
                         const std::vector<kit::WindowMove>& moves, double now) {
  auto window = appWindow();
  if (!window || !frame_) return;
  SDL_Surface* screen = SDL_GetWindowSurface(window_);
  // A window of the phone's size is painted in its own pixels: its surface is the frame (a
  // change of size repaints the whole frame wherever it is kept).
  cairo_surface_t* direct = screen ? windowPixels(screen) : nullptr;
  cairo_surface_t* target = direct ? direct : frame_;
  for (const kit::WindowMove& move : moves) kit::Renderer::movePixels(target, move, scale_);
  kit::RenderOptions options;
  options.scale = scale_;
  // The frame shows the moment its damage was measured at.
  options.time = now;
  cairo_t* cr = cairo_create(target);
  cairo_scale(cr, scale_, scale_);
  kit::Renderer::paintRegion(cr, *window, region, options);
  cairo_destroy(cr);
  cairo_surface_flush(target);
  shown_ = target;
  if (!screen) return;
  const PhoneViewport view(pixelWidth_, pixelHeight_, screen->w, screen->h);
  if (direct) {
    std::vector<SDL_Rect> sent;
    std::vector<kit::Rect> changed = region;
    for (const kit::WindowMove& move : moves) changed.push_back(move.rect);
    for (const kit::Rect& r : changed) {
      const int x0 = std::clamp(static_cast<int>(std::lround(r.minX() * scale_)), 0, pixelWidth_);
      const int y0 = std::clamp(static_cast<int>(std::lround(r.minY() * scale_)), 0, pixelHeight_);
      const int x1 = std::clamp(static_cast<int>(std::lround(r.maxX() * scale_)), 0, pixelWidth_);
      const int y1 = std::clamp(static_cast<int>(std::lround(r.maxY() * scale_)), 0, pixelHeight_);
      if (x1 > x0 && y1 > y0) sent.push_back({x0, y0, x1 - x0, y1 - y0});
    }
    if (!sent.empty())
      SDL_UpdateWindowSurfaceRects(window_, sent.data(), static_cast<int>(sent.size()));
    lastRegion_ = region;
    lastMoves_ = moves;
    ++frames_;
    return;
  }
  std::vector<SDL_Rect> sent;
  if (fillMargins_ && !view.isOneToOne()) {
    // A window of another shape: the margins around the phone's picture are filled once, when
    // the window is resized or exposed; frames then send only the parts they repainted.
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
    sent.push_back({0, 0, screen->w, screen->h});
  }
  fillMargins_ = false;
  // What changed in the frame: the pixels moved, then the regions repainted over them. In a
  // window of another size the window's own pixels of a list moved up or down follow it row by
  // row, and only rows it did not show before are scaled again.
  std::vector<kit::Rect> changed;
  for (const kit::WindowMove& move : moves) {
    const auto pixel = [this](double v) { return static_cast<int>(std::lround(v * scale_)); };
    if (!view.isOneToOne() && move.delta.x == 0 &&
        scaler_.move(frame_, view, screen, pixel(move.rect.minX()), pixel(move.rect.minY()),
                     pixel(move.rect.maxX()), pixel(move.rect.maxY()), pixel(move.delta.y))) {
      const PixelRect shown = view.windowRectOf(pixel(move.rect.minX()), pixel(move.rect.minY()),
                                                pixel(move.rect.maxX()), pixel(move.rect.maxY()));
      sent.push_back({shown.x, shown.y, shown.width, shown.height});
    } else {
      changed.push_back(move.rect);
    }
  }
  changed.insert(changed.end(), region.begin(), region.end());
  for (const kit::Rect& r : changed) {
    // The region is whole pixels already; clamp to the frame.
    const int x0 = std::clamp(static_cast<int>(std::lround(r.minX() * scale_)), 0, pixelWidth_);
    const int y0 = std::clamp(static_cast<int>(std::lround(r.minY() * scale_)), 0, pixelHeight_);
    const int x1 = std::clamp(static_cast<int>(std::lround(r.maxX() * scale_)), 0, pixelWidth_);
    const int y1 = std::clamp(static_cast<int>(std::lround(r.maxY() * scale_)), 0, pixelHeight_);
    if (x1 <= x0 || y1 <= y0) continue;
    SDL_Rect part{x0, y0, x1 - x0, y1 - y0};
    if (view.isOneToOne()) {
      if (!scaler_.copy(frame_, view, screen, {x0, y0, x1 - x0, y1 - y0}))
        SDL_BlitSurface(frameSurface_, &part, screen, &part);
      sent.push_back(part);
      continue;
    }
    // The phone scaled by one factor: the part's place in the picture, rounded out, drawn from
    // the phone pixels that cover it.
    const PixelRect shown = view.windowRectOf(x0, y0, x1, y1);
    if (shown.width <= 0 || shown.height <= 0) continue;
    SDL_Rect to{shown.x, shown.y, shown.width, shown.height};
    if (!scaler_.copy(frame_, view, screen, shown)) {
      const PixelRect& picture = view.picture();
      SDL_Rect from{static_cast<int>(std::floor((shown.x - picture.x) / view.scale())),
                    static_cast<int>(std::floor((shown.y - picture.y) / view.scale())), 0, 0};
      from.w = std::min(
          pixelWidth_ - from.x,
          static_cast<int>(std::ceil((shown.x + shown.width - picture.x) / view.scale())) - from.x);
      from.h = std::min(
          pixelHeight_ - from.y,
          static_cast<int>(std::ceil((shown.y + shown.height - picture.y) / view.scale())) -
              from.y);
      SDL_BlitScaled(frameSurface_, &from, screen, &to);
    }
    sent.push_back(to);
  }
  if (!sent.empty())
    SDL_UpdateWindowSurfaceRects(window_, sent.data(), static_cast<int>(sent.size()));
  lastRegion_ = region;
  lastMoves_ = moves;
  ++frames_;
}

}  // namespace mirthly::shell
