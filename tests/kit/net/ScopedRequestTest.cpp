// Requests that die with their owner: a dropped handle cancels and silences, a bag lets go of
// what has completed.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kit/net/HttpClient.h"
#include "kit/net/RequestBag.h"
#include "kit/net/ScopedRequest.h"
#include "kit/testing/FakeTransport.h"
#include "kit/testing/TestHome.h"

namespace kit {
namespace {

class ScopedRequestTest : public ::testing::Test {
 protected:
  // A POST whose handlers count their calls, held by the returned handle.
  ScopedRequest post(const std::string& path) {
    ScopedRequest::Lifeline life;
    HttpClient client;
    auto task = client.POST("http://api.test" + path, {},
                            life.guard([this](const Record&) { ++answers; }),
                            life.guard([this](const HttpError& e) { errors.push_back(e.code); }));
    return ScopedRequest(std::move(task), std::move(life));
  }

  testing::TestHome home;
  testing::FakeTransport net;
  int answers = 0;
  std::vector<int> errors;
};

TEST_F(ScopedRequestTest, ADroppedHandleCancelsWithoutCallingEitherHandler) {
  net.respondJson("POST", "/slow", {{"Status", "y"}}, /*delay=*/5);
  net.respondJson("POST", "/fast", {{"Status", "y"}});
  {
    ScopedRequest slow = post("/slow");
    ScopedRequest fast = post("/fast");  // answered at the next turn, dropped before it
    EXPECT_TRUE(slow.isActive());
    EXPECT_EQ(net.pendingCount(), 2u);
  }
  EXPECT_EQ(net.pendingCount(), 0u);
  home.advance(10);
  EXPECT_EQ(answers, 0);
  EXPECT_TRUE(errors.empty()) << "not even URLError::Cancelled";

  ScopedRequest kept = post("/slow");
  ScopedRequest moved = std::move(kept);  // the moved-from handle cancels nothing
  post("/slow").detach();
  home.advance(5);
  EXPECT_EQ(answers, 2);
  EXPECT_FALSE(moved.isActive());
}

TEST_F(ScopedRequestTest, ABagKeepsWhatRunsAndCancelsItWhenItGoes) {
  net.respondJson("POST", "/fast", {{"Status", "y"}});
  net.respondJson("POST", "/slow", {{"Status", "y"}}, /*delay=*/5);
  {
    RequestBag bag;
    bag.add(post("/fast"));
    bag.add(post("/slow"));
    home.advance(0);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(bag.activeCount(), 1u);
    bag.add(post("/slow"));
    EXPECT_EQ(bag.activeCount(), 2u);
  }
  home.advance(10);
  EXPECT_EQ(answers, 1);
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace kit
