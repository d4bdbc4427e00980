#include "kit/media/PipelineTeardowns.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <list>
#include <mutex>
#include <thread>

namespace kit {

namespace {

struct Stop {
  std::thread thread;
  bool ended = false;
};

struct Registry {
  std::mutex mutex;
  std::condition_variable changed;
  std::list<Stop> stops;
  int running = 0;

  // Joins the threads whose stop has ended (each only returns from its last unlock).
  void reapLocked(std::list<std::thread>& ended) {
    for (auto it = stops.begin(); it != stops.end();) {
      if (it->ended) {
        ended.push_back(std::move(it->thread));
        it = stops.erase(it);
      } else {
        ++it;
      }
    }
  }
};

// Never destroyed: a stop's thread may still be leaving it while the process ends.
Registry& registry() {
  static auto* instance = new Registry;
  return *instance;
}

void awaitAtExit() { PipelineTeardowns::await(-1); }

}  // namespace

void PipelineTeardowns::hand(std::function<void()> stop) {
  static const bool registered = std::atexit(awaitAtExit) == 0;
  (void)registered;
  Registry& r = registry();
  std::list<std::thread> ended;
  {
    std::lock_guard lock(r.mutex);
    r.reapLocked(ended);
    ++r.running;
    Stop& entry = r.stops.emplace_back();
    entry.thread = std::thread([&r, &entry, stop = std::move(stop)]() mutable {
      stop();
      stop = nullptr;  // what the stop held goes on this thread too
      std::lock_guard lock(r.mutex);
      entry.ended = true;
      --r.running;
      r.changed.notify_all();
    });
  }
  for (std::thread& thread : ended) thread.join();
}

bool PipelineTeardowns::await(double seconds) {
  Registry& r = registry();
  std::list<std::thread> ended;
  bool all = false;
  {
    std::unique_lock lock(r.mutex);
    auto done = [&] { return r.running == 0; };
    if (seconds < 0) {
      r.changed.wait(lock, done);
      all = true;
    } else {
      all = r.changed.wait_for(lock, std::chrono::duration<double>(seconds), done);
    }
    r.reapLocked(ended);
  }
  for (std::thread& thread : ended) thread.join();
  return all;
}

int PipelineTeardowns::running() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.running;
}

}  // namespace kit
