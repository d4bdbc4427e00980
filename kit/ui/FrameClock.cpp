#include "kit/ui/FrameClock.h"

#include <utility>
#include <vector>

#include "kit/foundation/Timer.h"

namespace kit {

FrameClock::Motion::~Motion() { FrameClock::main().stop(id_); }

FrameClock& FrameClock::main() {
  static FrameClock* clock = new FrameClock();  // lives to the end of the process
  return *clock;
}

std::unique_ptr<Timer> FrameClock::timerFor(const std::shared_ptr<std::function<void()>>& step) {
  return Timer::scheduledTimer(kInterval, true,
                               [weak = std::weak_ptr<std::function<void()>>(step)] {
                                 if (auto call = weak.lock()) (*call)();
                               });
}

std::unique_ptr<FrameClock::Motion> FrameClock::start(std::function<void()> step) {
  const std::uint64_t id = nextId_++;
  Entry entry;
  entry.step = std::make_shared<std::function<void()>>(std::move(step));
  if (!driven_) entry.timer = timerFor(entry.step);
  motions_.emplace(id, std::move(entry));
  return std::unique_ptr<Motion>(new Motion(id));
}

void FrameClock::stop(std::uint64_t id) {
  auto it = motions_.find(id);
  if (it == motions_.end()) return;
  Entry gone = std::move(it->second);
  motions_.erase(it);
  // `gone` (its timer and step) goes after the map no longer holds it.
}

void FrameClock::setDriven(bool driven) {
  if (driven == driven_) return;
  driven_ = driven;
  for (auto& [id, entry] : motions_) {
    if (driven) {
      entry.timer.reset();
    } else {
      entry.timer = timerFor(entry.step);
    }
  }
}

void FrameClock::step() {
  if (!driven_) return;
  // A step may stop or start motions (its own included): the ones running now step, each
  // only while it still runs.
  std::vector<std::pair<std::uint64_t, std::weak_ptr<std::function<void()>>>> due;
  due.reserve(motions_.size());
  for (const auto& [id, entry] : motions_) due.emplace_back(id, entry.step);
  for (const auto& [id, weak] : due) {
    if (!motions_.contains(id)) continue;
    if (auto call = weak.lock()) (*call)();
  }
}

}  // namespace kit
