// Posting against the demo content server started in this process, over real HTTP: a demo phone
// member signs in, the posting screen opens through the screen registry, a picture from the
// album is uploaded, and the posted joke shows in the server's lists.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/PostScreenOpener.h"
#include "common/CookiesUtils.h"
#include "common/MirthlyManager.h"
#include "common/MirthlyRequest.h"
#include "common/ScreenRegistry.h"
#include "kit/controls/ProgressOverlay.h"
#include "kit/foundation/RunLoop.h"
#include "kit/net/CookieStorage.h"
#include "tests/post/PostTestSupport.h"
#include "tests/support/DemoServerFixture.h"

namespace mirthly::posttest {
namespace {

class PostEndToEndTest : public PostScreenBase {
 protected:
  PostEndToEndTest() {
    EXPECT_TRUE(server.start());
    kit::CookieStorage::shared().deleteAllCookies();
  }
  ~PostEndToEndTest() override {
    MirthlyManager::setApiHost("");
    kit::CookieStorage::shared().deleteAllCookies();
  }

  // Runs the real loop until `done` or 10 seconds.
  bool waitFor(const std::function<bool()>& done) {
    return kit::RunLoop::main().runUntil(done, 10);
  }

  // The phone sign-in's data steps, against the demo server.
  void signInAs(const std::string& phone, const std::string& key) {
    bool answered = false;
    auto request = MirthlyRequest("/Login/MobileLogin")
                       .setForm({{"phone", phone}, {"pwd", key}})
                       .send([&](const ApiReply& reply) {
                         answered = true;
                         ASSERT_TRUE(reply.isSuccess()) << reply.info();
                         MemberSession::recordSignIn(reply, true);
                       });
    ASSERT_TRUE(waitFor([&] { return answered; }));
  }

  kit::Json list(const std::string& path) {
    kit::Json items = kit::Json::array();
    bool answered = false;
    auto request = MirthlyRequest(path).setForm({{"pid", "1"}}).send([&](const ApiReply& reply) {
      answered = true;
      if (const kit::Json* found = reply.value("List")) items = *found;
    });
    EXPECT_TRUE(waitFor([&] { return answered; }));
    return items;
  }

  testing::DemoServerFixture server;
};

TEST_F(PostEndToEndTest, ASignedInMemberPostsAJokeWithAPictureAndTheListsShowIt) {
  addToAlbum("IMG_0001.JPG", jpegBytes(320, 240));
  signInAs("13800000001", "demo1234");
  registerPostScreenOpener();
  root = std::make_shared<kit::ViewController>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  ASSERT_TRUE(ScreenRegistry::shared().openPost(root, {}));
  touch.wait(0.6);
  screen = std::dynamic_pointer_cast<PostViewController>(root->presentedViewController());
  ASSERT_TRUE(screen);
  window->layoutPass();

  pick(0);
  ASSERT_TRUE(waitFor([&] {
    auto hud = kit::ProgressOverlay::HUDForView(screenView());
    return !hud || !hud->isShowing();
  }));
  touch.wait(0.5);
  window->layoutPass();
  EXPECT_TRUE(stripPicture());
  EXPECT_FALSE(captionShowing());

  kit::Toast::clearHistory();
  write("演示服务器上的新笑话一则");
  tap(button("发布"));
  ASSERT_TRUE(waitFor([] { return !kit::Toast::history().empty(); }));
  EXPECT_EQ(kit::Toast::lastMessage(), "发布成功");
  EXPECT_EQ(screen->textView()->text(), "");

  const kit::Json pictures = list("/image");
  ASSERT_FALSE(pictures.empty());
  EXPECT_EQ(pictures[0].value("Img_Content", ""), "演示服务器上的新笑话一则");

  // A text-only joke goes to the joke list.
  kit::Toast::clearHistory();
  write("只有文字的新笑话一则");
  tap(button("发布"));
  ASSERT_TRUE(waitFor([] { return !kit::Toast::history().empty(); }));
  EXPECT_EQ(kit::Toast::lastMessage(), "发布成功");
  const kit::Json jokes = list("/paragraph");
  ASSERT_FALSE(jokes.empty());
  EXPECT_NE(jokes.dump().find("只有文字的新笑话一则"), std::string::npos);
}

}  // namespace
}  // namespace mirthly::posttest
