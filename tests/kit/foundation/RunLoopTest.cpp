/*
 * Tests the main RunLoop and the tools built on it. DelayedCall and Timer fire on the loop's
 * manual clock as TestHome advances it, and dropping or cancelling a handle unschedules it. The
 * main dispatch queue runs work on the loop, and the global queue runs it on other threads.
 * runUntil waits in real time. The loop must also survive dropping a closure that holds the last
 * reference to an object whose own handles call back into the loop.
 */
#include "kit/foundation/DelayedCall.h"
#include "kit/foundation/RunLoop.h"

#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kit/foundation/Dispatch.h"
#include "kit/foundation/Timer.h"
#include "kit/testing/TestHome.h"

namespace kit {
namespace {

class RunLoopTest : public ::testing::Test {
 protected:
  testing::TestHome home;
  // The process-wide loop is shared by every test; each TestHome gives it a fresh clock.
  RunLoop& loop = RunLoop::main();
};

TEST_F(RunLoopTest, ManualClockFiresTimersInTimeOrderIncludingOnesScheduledByATimer) {
  std::vector<std::string> fired;
  DelayedCall late(3.0, [&] { fired.push_back("late@3"); });
  DelayedCall chained;
  DelayedCall early(1.0, [&] {
    fired.push_back("early@1");
    // Scheduled from inside a timer: due at 1.5, inside the same advance span.
    chained = DelayedCall(0.5, [&] { fired.push_back("chained@1.5"); });
  });
  DelayedCall middle(2.0, [&] { fired.push_back("middle@2"); });

  const double start = loop.now();
  home.advance(2.5);
  EXPECT_EQ(fired, (std::vector<std::string>{"early@1", "chained@1.5", "middle@2"}));
  // The clock moves by exactly the span asked for, even though timers fired along the way.
  EXPECT_DOUBLE_EQ(loop.now(), start + 2.5);
  home.advance(1.0);
  // The clock is now at 3.5, past the 3.0 deadline.
  EXPECT_EQ(fired.back(), "late@3");
}

TEST_F(RunLoopTest, DestroyedOrCancelledHandlesNeverFire) {
  int fired = 0;
  {
    DelayedCall call(1.0, [&] { ++fired; });
  }
  DelayedCall cancelled(1.0, [&] { ++fired; });
  cancelled.cancel();
  auto timer = Timer::scheduledTimer(0.5, true, [&] { ++fired; });
  // Destroying the Timer unschedules its repeating fire.
  timer.reset();
  home.advance(5);
  EXPECT_EQ(fired, 0);
  EXPECT_FALSE(cancelled.isPending());
}

TEST_F(RunLoopTest, RepeatingTimerFiresEveryIntervalUntilInvalidatedFromItsOwnFire) {
  int ticks = 0;
  std::unique_ptr<Timer> timer;
  timer = Timer::scheduledTimer(1.0, true, [&] {
    // It invalidates itself from inside its own fire; without that, the 10.99 seconds in total
    // would give 10 ticks.
    if (++ticks == 3) timer->invalidate();
  });
  home.advance(0.99);
  EXPECT_EQ(ticks, 0);
  home.advance(10);
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(timer->isValid());

  int once = 0;
  auto oneShot = Timer::scheduledTimer(1.0, false, [&] { ++once; });
  home.advance(5);
  EXPECT_EQ(once, 1);
  // A one-shot timer becomes invalid after its only fire.
  EXPECT_FALSE(oneShot->isValid());
}

TEST_F(RunLoopTest, MovedDelayedCallKeepsOnlyTheNewCall) {
  std::vector<int> fired;
  DelayedCall call(1.0, [&] { fired.push_back(1); });
  call = DelayedCall(2.0, [&] { fired.push_back(2); });  // cancels the first
  home.advance(3);
  EXPECT_EQ(fired, std::vector<int>{2});
}

TEST_F(RunLoopTest, RunUntilWaitsForWorkPostedFromAnotherThread) {
  bool done = false;
  std::thread worker([&] {
    // The sleep makes the post arrive while runUntil is already waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    dispatch::main().async([&] { done = true; });
  });
  EXPECT_TRUE(loop.runUntil([&] { return done; }, 5.0));
  worker.join();
}

TEST_F(RunLoopTest, RunUntilGivesUpAfterItsTimeout) {
  EXPECT_FALSE(loop.runUntil([] { return false; }, 0.05));
}

TEST_F(RunLoopTest, SyncFromBackgroundRunsOnTheMainThread) {
  bool ranOnMain = false;
  bool finished = false;
  std::thread worker([&] {
    // sync blocks the worker until the main loop runs the block, and the runUntil below is what
    // runs it.
    dispatch::main().sync([&] { ranOnMain = RunLoop::isMainThread(); });
    finished = true;
  });
  loop.runUntil([&] { return ranOnMain; }, 5.0);
  worker.join();
  EXPECT_TRUE(ranOnMain);
  EXPECT_TRUE(finished);
}

TEST_F(RunLoopTest, GlobalQueueRunsOffTheMainThreadAndAfterUsesTheLoopClock) {
  std::atomic<bool> offMain{false};
  dispatch::global().async([&] { offMain = !RunLoop::isMainThread(); });
  // waitIdle blocks until the global queue has finished its work, so offMain is set before it is
  // checked.
  dispatch::global().waitIdle();
  EXPECT_TRUE(offMain);

  bool later = false;
  // after follows the loop's manual clock: 0.29 seconds falls short of 0.3, and 0.31 is past it.
  dispatch::main().after(0.3, [&] { later = true; });
  home.advance(0.29);
  EXPECT_FALSE(later);
  home.advance(0.02);
  EXPECT_TRUE(later);
}

// A screen-like owner whose handles cancel themselves through the loop when it goes.
struct Owner {
  DelayedCall pending;
  std::unique_ptr<Timer> ticking;
  // Both handles count into the same int, so any fire after the owner is gone would show up.
  explicit Owner(int* fired)
      : pending(1.0, [fired] { ++*fired; }),
        ticking(Timer::scheduledTimer(0.5, true, [fired] { ++*fired; })) {}
};

// Runs `drop` on a helper thread and fails (ending the process: the loop's lock would stay held)
// when it has not returned within seconds.
void expectNoDeadlock(const char* what, const std::function<void()>& drop) {
  // The helper thread is detached, so a drop that hangs cannot block a join; a stuck lock cannot
  // be recovered, so the process aborts instead.
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  std::thread([&drop, done = std::move(done)]() mutable {
    drop();
    done.set_value();
  }).detach();
  if (finished.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    std::fprintf(stderr, "deadlock: %s\n", what);
    std::fflush(stderr);
    std::abort();
  }
}

// The last reference to an object may sit in a closure the loop drops: the object's own handles
// then come back to the loop (removeTimer) while it is still dropping.
TEST_F(RunLoopTest, DroppingTheLastReferenceInsideTheLoopsClosuresDoesNotDeadlock) {
  struct Case {
    const char* name;
    std::function<void(std::shared_ptr<Owner>)> hand;  // gives the loop the only reference
    std::function<void()> drop;
  };
  // Holds the timer id between the hand and drop closures of the third case.
  RunLoop::TimerId held = 0;
  // Three ways the loop lets go of a closure: switching clocks discards posted work or pending
  // timers, and removeTimer discards a single timer.
  const Case cases[] = {
      {"posted task, back to the system clock",
       [&](std::shared_ptr<Owner> owner) { loop.post([owner = std::move(owner)] {}); },
       [&] { loop.useSystemClock(); }},
      {"timer, a fresh manual clock",
       [&](std::shared_ptr<Owner> owner) { loop.addTimer(9, 0, [owner = std::move(owner)] {}); },
       [&] { loop.useManualClock(); }},
      {"timer removed",
       [&](std::shared_ptr<Owner> owner) {
         held = loop.addTimer(9, 0, [owner = std::move(owner)] {});
       },
       [&] { loop.removeTimer(held); }},
  };
  for (const Case& c : cases) {
    // A fresh manual clock each round, so nothing from the previous case remains.
    loop.useManualClock();
    int fired = 0;
    auto owner = std::make_shared<Owner>(&fired);
    std::weak_ptr<Owner> watch = owner;
    // After the move, the loop's closure holds the only reference, as the check below confirms.
    c.hand(std::move(owner));
    ASSERT_FALSE(watch.expired()) << c.name;
    expectNoDeadlock(c.name, c.drop);
    // The drop released the owner, which ran its handles' destructors inside the loop.
    EXPECT_TRUE(watch.expired()) << c.name;
    // After moving past both deadlines nothing fires, because the owner's handles were cancelled
    // when it was destroyed.
    loop.useManualClock();
    home.advance(5);
    EXPECT_EQ(fired, 0) << c.name;
  }
}

}  // namespace
}  // namespace kit
