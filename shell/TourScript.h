#pragma once
// A headless tour: one step per line.
//
//   wait SECONDS        let the app run (timers, network answers, animations)
//   wait-for TEXT SECONDS   let the app run until TEXT shows, for at most SECONDS; the tour
//                       fails when it never shows (for what arrives from other threads)
//   tap TEXT            tap the visible view that shows TEXT
//   tap-at X Y          tap at a point of the screen (points)
//   drag X Y DX DY      drag from (X, Y) by (DX, DY) points
//   double-tap X Y      two taps at a point, quick enough to count as a double tap
//   long-press X Y SECONDS   hold a finger at a point
//   swipe X Y DX DY     a quick flick from (X, Y) by (DX, DY) points
//   pinch X Y SCALE     two fingers around (X, Y) spreading (SCALE > 1) or closing (< 1)
//   type TEXT           type TEXT into the first responder
//   return              press the return key
//   back                the navigation bar's back button
//   snap NAME           write NAME.png and NAME.json into the output folder
//
// Blank lines and lines starting with "#" are skipped. TEXT is the rest of the line (for wait-for,
// the rest up to the last word).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirthly::shell {

struct TourStep {
  enum class Kind {
    Wait,
    WaitFor,
    Tap,
    TapAt,
    Drag,
    DoubleTap,
    LongPress,
    Swipe,
    Pinch,
    Type,
    Return,
    Back,
    Snap
  };
  Kind kind = Kind::Wait;
  double seconds = 0;     // Wait, WaitFor (the bound), LongPress
  double scale = 1;       // Pinch
  std::string text;       // WaitFor, Tap, Type: the text; Snap: the name
  double x = 0, y = 0;    // TapAt, Drag, DoubleTap, LongPress, Swipe, Pinch
  double dx = 0, dy = 0;  // Drag, Swipe
  int line = 0;           // where it stands in the script, for messages
};

class TourScript {
 public:
  // The steps of `text`, or nullopt with `error` naming the first bad line.
  static std::optional<TourScript> parse(std::string_view text, std::string* error = nullptr);
  // Reads and parses a file.
  static std::optional<TourScript> load(const std::string& path, std::string* error = nullptr);

  const std::vector<TourStep>& steps() const { return steps_; }

  // Snapshot names become file names in the output folder, so they may hold only letters,
  // digits, "-", "_" and "." and may not start with ".".
  static bool isSafeSnapName(std::string_view name);
  // Longest single wait or wait-for bound, so a typo cannot stall a run for hours.
  static constexpr double kMaxWaitSeconds = 600;

 private:
  std::vector<TourStep> steps_;
};

}  // namespace mirthly::shell
