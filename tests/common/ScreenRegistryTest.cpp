// Screens ask for each other through the registry: the registered opener gets the asking screen
// and the ask; with none registered nothing opens and the ask says so.

#include <gtest/gtest.h>

#include "common/ScreenRegistry.h"
#include "kit/ui/ViewController.h"

namespace mirthly {
namespace {

// Delegate with empty callbacks; the test only checks that the detail ask hands back this same
// object through lock(), so `list` must stay alive until that comparison runs.
class RecordingList : public DetailViewControllerDelegate {
 public:
  void didUp(int) override {}
  void didDown(int) override {}
  void didShare(int) override {}
};

class ScreenRegistryTest : public ::testing::Test {
 protected:
  // The registry is shared across tests, and these openers capture test locals by reference, so it
  // is reset before and after each test to keep one test's openers from running in another.
  void SetUp() override { ScreenRegistry::shared().reset(); }
  void TearDown() override { ScreenRegistry::shared().reset(); }
};

TEST_F(ScreenRegistryTest, OpenersReceiveTheAskingScreenAndTheAsk) {
  auto& registry = ScreenRegistry::shared();
  auto from = std::make_shared<kit::ViewController>();
  auto list = std::make_shared<RecordingList>();

  std::shared_ptr<kit::ViewController> detailFrom;
  DetailScreenAsk detail;
  // Each opener copies what it receives into locals declared above, so the checks below can
  // compare it with what was sent.
  registry.setDetailOpener([&](const auto& f, const DetailScreenAsk& a) {
    detailFrom = f;
    detail = a;
  });
  TagScreenAsk tag;
  registry.setTagOpener([&](const auto&, const TagScreenAsk& a) { tag = a; });
  VideoScreenAsk video;
  registry.setVideoOpener([&](const auto&, const VideoScreenAsk& a) { video = a; });
  WebScreenAsk web;
  registry.setWebOpener([&](const auto&, const WebScreenAsk& a) { web = a; });
  int posts = 0;
  registry.setPostOpener([&](const auto&, const PostScreenAsk&) { ++posts; });

  // The brace list fills the ask in field order (contentId, type, index, delegate), which the
  // checks further down read back one by one.
  EXPECT_TRUE(registry.openDetail(from, {"42", "3", 7, list}));
  EXPECT_TRUE(registry.openTag(from, {"5", "冷笑话"}));
  EXPECT_TRUE(registry.openVideo(from, {"http://v/1", "猫", "3", "9", "http://i/1.jpg"}));
  EXPECT_TRUE(registry.openWeb(from, {"http://h/My"}));
  // A default post ask carries nothing to compare, so only the call count is checked.
  EXPECT_TRUE(registry.openPost(from, {}));

  EXPECT_EQ(detailFrom, from);
  EXPECT_EQ(detail.contentId, "42");
  EXPECT_EQ(detail.type, "3");
  EXPECT_EQ(detail.index, 7);
  EXPECT_EQ(detail.delegate.lock(), list);
  EXPECT_EQ(tag.tagId, "5");
  EXPECT_EQ(tag.tagKey, "冷笑话");
  EXPECT_EQ(video.urlString, "http://v/1");
  EXPECT_EQ(video.infoId, "9");
  EXPECT_EQ(web.urlString, "http://h/My");
  EXPECT_EQ(posts, 1);
}

TEST_F(ScreenRegistryTest, AnAskWithoutOpenerOpensNothingAndResetForgetsOpeners) {
  auto& registry = ScreenRegistry::shared();
  auto from = std::make_shared<kit::ViewController>();
  // With no opener set, each open call returns false, even for a post ask with no fields.
  EXPECT_FALSE(registry.openDetail(from, {"1", "1", 0, {}}));
  EXPECT_FALSE(registry.openPost(from, {}));

  int opened = 0;
  registry.setTagOpener([&](const auto&, const TagScreenAsk&) { ++opened; });
  // The tag opener is set and then dropped by reset, so openTag fails and the counter stays at 0,
  // showing the opener is never called.
  registry.reset();
  EXPECT_FALSE(registry.openTag(from, {"1", "a"}));
  EXPECT_EQ(opened, 0);
}

TEST_F(ScreenRegistryTest, AnOpenerMayReplaceItselfWhileItRuns) {
  auto& registry = ScreenRegistry::shared();
  auto from = std::make_shared<kit::ViewController>();
  std::string seen;
  registry.setWebOpener([&](const auto&, const WebScreenAsk& a) {
    // The opener clears itself while it runs; the call still completes, and the next openWeb
    // returns false.
    registry.setWebOpener(nullptr);
    seen = a.urlString;  // the running opener's captures are still alive
  });
  EXPECT_TRUE(registry.openWeb(from, {"http://h/about"}));
  EXPECT_EQ(seen, "http://h/about");
  EXPECT_FALSE(registry.openWeb(from, {"http://h/about"}));
}

}  // namespace
}  // namespace mirthly
