#pragma once
// Fills the screen registry with the screens of this build, so a screen of one folder can open
// a screen of a later one. Called once at start-up, before the first screen shows.

namespace mirthly {

class ScreenOpeners {
 public:
  ScreenOpeners() = delete;
  static void registerAll();
};

}  // namespace mirthly
