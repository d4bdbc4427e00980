// Requests that die with their owner: a dropped handle cancels and silences, a bag lets go of
// what has completed.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kit/net/HttpClient.h"
#include "kit/net/RequestBag.h"
#include "kit/net/ScopedRequest.h"
#include "kit/net/WriteRequest.h"
#include "kit/testing/FakeTransport.h"
#include "kit/testing/TestHome.h"

namespace kit {
namespace {

class ScopedRequestTest : public ::testing::Test {
 protected:
  // A POST whose handlers count their calls, held by the returned handle.
  ScopedRequest post(const std::string& path) {
    // The handlers are wrapped by the lifeline before the task exists, and the same lifeline then
    // goes into the handle that owns the task.
    ScopedRequest::Lifeline life;
    auto task = start(path, life);
    return ScopedRequest(std::move(task), std::move(life));
  }
  WriteRequest write(const std::string& path) {
    ScopedRequest::Lifeline life;
    auto task = start(path, life);
    return WriteRequest(std::move(task), std::move(life));
  }
  // The client is local, yet the returned task still runs and answers after it is gone.
  std::shared_ptr<HttpTask> start(const std::string& path, const ScopedRequest::Lifeline& life) {
    HttpClient client;
    return client.POST("http://api.test" + path, {},
                       life.guard([this](const Record&) { ++answers; }),
                       life.guard([this](const HttpError& e) { errors.push_back(e.code); }));
  }

  testing::TestHome home;
  testing::FakeTransport net;
  int answers = 0;
  std::vector<int> errors;
};

TEST_F(ScopedRequestTest, ADroppedHandleCancelsWithoutCallingEitherHandler) {
  // /slow answers after five seconds, while /fast answers at the next turn of the loop.
  net.respondJson("POST", "/slow", {{"Status", "y"}}, /*delay=*/5);
  net.respondJson("POST", "/fast", {{"Status", "y"}});
  {
    ScopedRequest slow = post("/slow");
    ScopedRequest fast = post("/fast");  // answered at the next turn, dropped before it
    EXPECT_TRUE(slow.isActive());
    EXPECT_EQ(net.pendingCount(), 2u);
  }
  // Leaving the scope cancelled both requests before /fast could answer.
  EXPECT_EQ(net.pendingCount(), 0u);
  home.advance(10);
  EXPECT_EQ(answers, 0);
  // A dropped handle silences both handlers, so even the cancellation is never reported.
  EXPECT_TRUE(errors.empty()) << "not even URLError::Cancelled";
  ASSERT_EQ(net.requests().size(), 2u);
  for (const auto& request : net.requests()) EXPECT_TRUE(request.cancelled) << request.path;

  ScopedRequest kept = post("/slow");
  // Only `moved` now owns the request; leaving `kept` behind cancels nothing.
  ScopedRequest moved = std::move(kept);  // the moved-from handle cancels nothing
  post("/slow").detach();
  home.advance(5);
  // Both the moved request and the detached one answered at five seconds.
  EXPECT_EQ(answers, 2);
  EXPECT_FALSE(moved.isActive());
  EXPECT_FALSE(net.requests().back().cancelled) << "answered after its handle let it go";
}

TEST_F(ScopedRequestTest, ABagKeepsWhatRunsAndCancelsItWhenItGoes) {
  net.respondJson("POST", "/fast", {{"Status", "y"}});
  net.respondJson("POST", "/slow", {{"Status", "y"}}, /*delay=*/5);
  {
    RequestBag bag;
    bag.add(post("/fast"));
    bag.add(post("/slow"));
    // /fast answers at this turn and the bag lets it go, leaving only /slow active.
    home.advance(0);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(bag.activeCount(), 1u);
    bag.add(post("/slow"));
    EXPECT_EQ(bag.activeCount(), 2u);
  }
  // Dropping the bag cancelled both /slow requests, so the answer count stays at the one from
  // /fast.
  home.advance(10);
  EXPECT_EQ(answers, 1);
  EXPECT_TRUE(errors.empty());
}

TEST_F(ScopedRequestTest, AWriteRunsToItsEndAndAnswersWhenItsHandleIsGone) {
  net.respondJson("POST", "/like", {{"Status", "y"}}, /*delay=*/5);
  // /post times out at three seconds and /like answers at five, and both handles are dropped
  // before either.
  net.fail("POST", "/post", URLError::TimedOut, /*delay=*/3);
  {
    WriteRequest like = write("/like");
    WriteRequest post = write("/post");
    EXPECT_TRUE(like.isActive());
  }
  EXPECT_EQ(net.pendingCount(), 2u) << "letting go of a write stops nothing";
  home.advance(3);
  EXPECT_EQ(errors, std::vector<int>{URLError::TimedOut});
  WriteRequest kept = write("/like");
  // At five seconds the first /like answers; `kept` started at three, so it answers at eight and
  // is still active here.
  home.advance(2);
  EXPECT_EQ(answers, 1);
  EXPECT_TRUE(kept.isActive());
  home.advance(5);
  EXPECT_EQ(answers, 2);
  EXPECT_FALSE(kept.isActive());
  // Not one write was cancelled, whether its handle was dropped or kept.
  for (const auto& request : net.requests()) EXPECT_FALSE(request.cancelled) << request.path;
}

}  // namespace
}  // namespace kit
