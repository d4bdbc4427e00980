#pragma once
// The beat that motion on the screen steps to: one step a display refresh. A window that draws
// frames (the desktop window) drives it: it steps every running motion just before it draws a
// frame, so a motion's steps and the frames that show them keep one beat. Undriven (headless
// runs, tests on the manual clock), each motion steps on its own run-loop timer of one refresh.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace kit {

class Timer;

class FrameClock {
 public:
  // A display refresh.
  static constexpr double kInterval = 1.0 / 60;

  // A running motion; it steps until its handle goes.
  class Motion {
   public:
    ~Motion();
    Motion(const Motion&) = delete;
    Motion& operator=(const Motion&) = delete;

   private:
    friend class FrameClock;
    explicit Motion(std::uint64_t id) : id_(id) {}
    std::uint64_t id_;
  };

  static FrameClock& main();

  // Calls `step` once a refresh, from the next one on, until the handle goes.
  std::unique_ptr<Motion> start(std::function<void()> step);
  // A window takes the beat (true) or gives it back to the motions' own timers (false).
  void setDriven(bool driven);
  bool isDriven() const { return driven_; }
  // Whether a driven motion awaits its next step: the driving window owes it a frame.
  bool wantsFrame() const { return driven_ && !motions_.empty(); }
  // The driving window's frame: every motion steps once (those started meanwhile wait for the
  // next frame).
  void step();

 private:
  FrameClock() = default;
  struct Entry {
    std::shared_ptr<std::function<void()>> step;
    std::unique_ptr<Timer> timer;  // undriven only
  };
  void stop(std::uint64_t id);
  static std::unique_ptr<Timer> timerFor(const std::shared_ptr<std::function<void()>>& step);

  std::map<std::uint64_t, Entry> motions_;
  std::uint64_t nextId_ = 1;
  bool driven_ = false;
};

}  // namespace kit
