#include "shell/DesktopWindow.h"

#include <cairo.h>

#include <algorithm>

#include "kit/foundation/Log.h"
#include "kit/foundation/RunLoop.h"
#include "kit/render/Renderer.h"
#include "kit/ui/Application.h"
#include "kit/ui/LayerAnimation.h"
#include "kit/ui/Pasteboard.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"
#include "shell/KeyboardInput.h"

namespace mirthly::shell {

DesktopWindow::DesktopWindow() = default;

DesktopWindow::~DesktopWindow() {
  kit::Pasteboard::general().setChangeHandler({});
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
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
  // A phone at scale 2 is taller than many desktops: the window shrinks to fit, the picture and
  // the mouse keep their phone pixels.
  double fit = 1;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    fit = std::min({1.0, double(usable.w) / pixelWidth_, double(usable.h) / pixelHeight_});
  }
  window_ = SDL_CreateWindow("Mirthly", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             static_cast<int>(pixelWidth_ * fit),
                             static_cast<int>(pixelHeight_ * fit), SDL_WINDOW_RESIZABLE);
  if (!window_) return fail("cannot open a window");
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) return fail("cannot draw in the window");
  // Mouse positions arrive in phone pixels however the window is sized.
  SDL_RenderSetLogicalSize(renderer_, pixelWidth_, pixelHeight_);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               pixelWidth_, pixelHeight_);
  if (!texture_) return fail("cannot make the screen texture");

  // Typing starts when a text input becomes first responder.
  SDL_StopTextInput();
  textInputOn_ = false;

  // The app's copies go to the desktop clipboard; the desktop's arrive with CLIPBOARDUPDATE.
  kit::Pasteboard::general().setChangeHandler([](const std::string& text) {
    char* current = SDL_GetClipboardText();
    const bool same = current != nullptr && text == current;
    SDL_free(current);
    if (!same) SDL_SetClipboardText(text.c_str());
  });
  clipboardChanged();
  frameWatch_.invalidate();
  return true;
}

int DesktopWindow::run() {
  while (turn(8)) {
  }
  return 0;
}

bool DesktopWindow::turn(int waitMilliseconds) {
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, waitMilliseconds) != 0) {
    handleEvent(event);
    while (SDL_PollEvent(&event) != 0) handleEvent(event);
  }
  kit::RunLoop::main().runOnce();
  endWheelDragIfIdle();
  syncTextInput();
  if (auto window = appWindow(); window && !closed_ &&
                                 frameWatch_.needsFrame(*window, kit::currentMediaTime())) {
    draw();
  }
  return !closed_;
}

std::shared_ptr<kit::Window> DesktopWindow::appWindow() const {
  return kit::Application::shared().keyWindow();
}

kit::Point DesktopWindow::toPoints(int x, int y) const {
  return {x / scale_, y / scale_};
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
      wheel(event.wheel);
      break;
    case SDL_KEYDOWN:
      key(event.key);
      break;
    case SDL_TEXTEDITING:
      if (auto window = appWindow()) {
        composing_ = event.edit.text[0] != '\0';
        KeyboardInput::setMarkedText(*window, event.edit.text);
      }
      break;
    case SDL_TEXTINPUT:
      if (auto window = appWindow()) {
        composing_ = false;
        KeyboardInput::insertText(*window, event.text.text);
      }
      break;
    case SDL_CLIPBOARDUPDATE:
      clipboardChanged();
      break;
    default:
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

void DesktopWindow::wheel(const SDL_MouseWheelEvent& event) {
  auto window = appWindow();
  if (!window || mouseDown_) return;
  double dx = event.x;
  double dy = event.y;
  if (event.direction == SDL_MOUSEWHEEL_FLIPPED) {
    dx = -dx;
    dy = -dy;
  }
  if (!wheelFinger_) {
    wheelFinger_ = lastMouse_;
    window->sendTouch(kit::TouchPhase::Began, *wheelFinger_, kWheelTouch);
  }
  // Turning the wheel away from you shows what is above: the finger moves down.
  wheelFinger_->x -= dx * kWheelStep;
  wheelFinger_->y += dy * kWheelStep;
  window->sendTouch(kit::TouchPhase::Moved, *wheelFinger_, kWheelTouch);
  // The run loop's clock, like every other timing of the app (a manual one in tests).
  lastWheel_ = kit::RunLoop::main().now();
}

void DesktopWindow::endWheelDragIfIdle() {
  if (!wheelFinger_ || kit::RunLoop::main().now() - lastWheel_ < kWheelIdleSeconds) return;
  if (auto window = appWindow()) {
    window->sendTouch(kit::TouchPhase::Ended, *wheelFinger_, kWheelTouch);
  }
  wheelFinger_.reset();
}

void DesktopWindow::key(const SDL_KeyboardEvent& event) {
  auto window = appWindow();
  if (!window || composing_) return;  // the input method owns the keys while composing
  switch (event.keysym.sym) {
    case SDLK_BACKSPACE:
      KeyboardInput::deleteBackward(*window);
      break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      KeyboardInput::pressReturn(*window);
      break;
    default:
      break;
  }
}

void DesktopWindow::syncTextInput() {
  auto window = appWindow();
  const bool wanted = window && KeyboardInput::textInput(*window) != nullptr;
  if (wanted == textInputOn_) return;
  textInputOn_ = wanted;
  composing_ = false;
  if (wanted) {
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
  }
}

void DesktopWindow::clipboardChanged() {
  if (SDL_HasClipboardText() != SDL_TRUE) return;
  char* text = SDL_GetClipboardText();
  if (text == nullptr) return;
  const std::string copied = text;
  SDL_free(text);
  kit::Pasteboard& pasteboard = kit::Pasteboard::general();
  if (!copied.empty() && pasteboard.string() != copied) pasteboard.setString(copied);
}

void DesktopWindow::draw() {
  auto window = appWindow();
  if (!window) return;
  kit::RenderOptions options;
  options.scale = scale_;
  const kit::ImagePtr image = kit::Renderer::render(*window, options);
  if (!image) return;
  cairo_surface_t* surface = image->surface();
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  if (width == pixelWidth_ && height == pixelHeight_) {
    SDL_UpdateTexture(texture_, nullptr, cairo_image_surface_get_data(surface),
                      cairo_image_surface_get_stride(surface));
  }
  SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
  ++frames_;
}

}  // namespace mirthly::shell
