#pragma once
// Runs a tour script against the key window without a screen: taps and drags go through the
// window's touch pipeline (kit::TouchDriver), typing to the first responder, and each
// "snap NAME" writes NAME.png (the rendered screen) and NAME.json (the view tree) into the
// output folder and reports one console line.
//
// The main loop runs on its manual clock, paced to real time: a "wait" lets the timers of each
// frame fire in order while network answers and other threads' work arrive as they really do.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/ui/Geometry.h"
#include "shell/TourScript.h"

namespace kit {
class View;
class Window;
}  // namespace kit

namespace mirthly::shell {

class HeadlessTour {
 public:
  using Console = std::function<void(const std::string& line)>;

  HeadlessTour(std::filesystem::path outDir, Console console);

  // Runs every step in order; stops at the first that fails, with `error` naming its line.
  bool run(const TourScript& script, std::string* error = nullptr);
  bool perform(const TourStep& step, std::string* error = nullptr);

  // Lets `seconds` of app time pass.
  static void wait(double seconds);
  // Lets app time pass, frame by frame, until `window` shows `text` (see isTextShown); false when
  // `seconds` of app time passed without it.
  static bool waitForText(kit::Window& window, const std::string& text, double seconds);

  // Whether a view in sight in `root` (not hidden, within the window) has a text, title or label
  // that holds `text`, or a web page in it a text run or link in sight that does. Unlike a tap,
  // this does not ask whether a touch would reach it: a toast shows its message without taking
  // touches.
  static bool isTextShown(kit::View& root, const std::string& text);

  // The frontmost visible view in `root` whose own text or title is `text` and that a touch at
  // its centre reaches; null when none.
  static std::shared_ptr<kit::View> findViewShowingText(kit::View& root, const std::string& text);
  // The window point of a link, button or text that a web page in `root` shows as `text` where a
  // touch reaches the page; nullopt when none.
  static std::optional<kit::Point> findPageText(kit::View& root, const std::string& text);

  // Seconds of one paced frame.
  static constexpr double kFrame = 1.0 / 60.0;

 private:
  bool snap(kit::Window& window, const std::string& name, std::string* error);
  bool back(kit::Window& window, std::string* error);

  std::filesystem::path outDir_;
  Console console_;
};

}  // namespace mirthly::shell
