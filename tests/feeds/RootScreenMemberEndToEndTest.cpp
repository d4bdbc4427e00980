// The new-member red packet as the root screen offers it: at start-up, from its first card to the
// money credited, the small red-bag button, and what the server's answers about the terminal and
// the reward decide.
#include "tests/feeds/RootScreenMemberTestSupport.h"

namespace mirthly {
namespace {

class RootScreenMemberEndToEndTest : public RootScreenMemberTest {};

TEST_F(RootScreenMemberEndToEndTest, TheNewMemberPacketRunsFromTheStartUpCardToTheMoneyCredited) {
  launch();
  kit::Configuration::shared().set("share_result", "success");
  // A fresh installation asks whether the packet was taken, then tells the server its terminal.
  ASSERT_TRUE(runUntil([&] { return newMemberCardShows(); }));
  settle();
  EXPECT_EQ(requestsTo("/Info/IsGetHongbao").size(), 1u);
  const auto terminals = requestsTo("/Info/UpdateTerminalInfo");
  ASSERT_EQ(terminals.size(), 1u);
  EXPECT_EQ(terminals[0]["form"].value("terminalID", ""), MirthlyManager::getUUID());
  EXPECT_EQ(terminals[0]["form"].value("terminalType", ""), MirthlyManager::deviceString());
  EXPECT_EQ(terminals[0]["form"].value("key", ""), MirthlyManager::dateString());
  EXPECT_EQ(storedBool(MemberSession::kIsGet), false);
  EXPECT_EQ(storedBool(MemberSession::kOlder), false);
  // Signed out, nothing of the member is asked for.
  EXPECT_TRUE(requestsTo("/Info/GetCurrMemberInfo").empty());

  signInFromNewMemberCard();
  const std::string id = MemberSession::memberID();
  const std::string name = MemberSession::name();
  ASSERT_FALSE(id.empty());
  ASSERT_FALSE(name.empty());
  const double balanceBefore = storedNumber(MemberSession::kBalance);

  const size_t linesBefore = outboxLines();
  tap("分享并领取");
  ASSERT_TRUE(runUntil([&] { return moneyCardShows(); }));
  settle();

  // The invitation went straight to WeChat friends with the member's name, id and the logo.
  const auto lines = outbox();
  ASSERT_EQ(lines.size(), linesBefore + 1);
  const kit::Json& invite = lines.back();
  EXPECT_EQ(invite.value("platform", ""), "wechat_friend");
  EXPECT_EQ(invite.value("title", ""), "Mirthly送你一个新人红包");
  const std::string text = "我是“" + name + "”，推荐一款看笑话的同时还能赚钱的笑话APP给你~";
  EXPECT_EQ(invite.value("text", ""), text);
  EXPECT_EQ(invite.value("description", ""), text);
  EXPECT_EQ(invite.value("url", ""), server.baseUrl() + "/Invite?memberid=" + id);
  EXPECT_GT(invite.value("imageBytes", 0), 0);

  // The reward: the amount as the server gave it, the packet taken, no red-bag button.
  EXPECT_TRUE(labelWithText("+0.5元"));
  EXPECT_TRUE(MemberSession::isGet());
  EXPECT_FALSE(redBagShows());
  EXPECT_FALSE(cashCardShows());
  const auto rewards = requestsTo("/Info/GetMyReward");
  ASSERT_EQ(rewards.size(), 1u);
  EXPECT_EQ(rewards[0]["form"].value("key", ""), MirthlyManager::dateString());
  // Then the member's figures again, with the money in.
  ASSERT_TRUE(runUntil([&] { return storedNumber(MemberSession::kBalance) > balanceBefore; }));
  EXPECT_DOUBLE_EQ(storedNumber(MemberSession::kBalance), balanceBefore + 0.5);

  // A second share after the reward asks for nothing more.
  tap("好的，知道了");
  dismissGuide();
  EXPECT_FALSE(moneyCardShows());
  root->didClickOnImageIndex(0);
  settle(2);
  EXPECT_EQ(outboxLines(), linesBefore + 2);
  EXPECT_EQ(requestsTo("/Info/GetMyReward").size(), 1u);

  // The next start-up, after an update of the app, knows the packet is taken: no reward check
  // and no card, but the first guide page of the new version and the member's figures.
  const size_t refreshes = requestsTo("/Info/GetCurrMemberInfo").size();
  kit::UserDefaults::standard().setString("CFBundleShortVersionString", "0.9");
  relaunch();
  ASSERT_TRUE(runUntil([&] { return requestsTo("/Info/GetCurrMemberInfo").size() > refreshes; }));
  settle(1);
  EXPECT_EQ(requestsTo("/Info/IsGetHongbao").size(), 1u);
  EXPECT_TRUE(buttonWithImage("btn"));
  EXPECT_FALSE(newMemberCardShows());
  EXPECT_FALSE(cashCardShows());
  EXPECT_FALSE(redBagShows());
}

TEST_F(RootScreenMemberEndToEndTest, ClosingAPacketCardLeavesTheSmallRedBagWhichBringsItBack) {
  launch();
  closeStartUpCard();
  ASSERT_TRUE(redBagShows());
  EXPECT_FALSE(newMemberCardShows());
  // Signed out it brings the new-member card back, and goes while the card shows.
  tapImage("redbag");
  EXPECT_TRUE(newMemberCardShows());
  EXPECT_FALSE(redBagShows());

  // Signed in, closing the cash card leaves the button again, and it brings the cash card.
  signInFromNewMemberCard();
  tapImage("close_2");
  dismissGuide();
  ASSERT_TRUE(redBagShows());
  EXPECT_FALSE(cashCardShows());
  tapImage("redbag");
  EXPECT_TRUE(cashCardShows());
  EXPECT_FALSE(redBagShows());
  EXPECT_FALSE(MemberSession::isGet());
}

// What the start-up shows follows the server's word on the terminal and whether the member is
// signed in. "Older" is set before each start so a case that must not write it shows it.
TEST_F(RootScreenMemberEndToEndTest, TheTerminalAnswerDecidesBetweenTheCardAndTheRedBag) {
  struct Case {
    const char* name;
    bool signedIn;
    const char*
        terminalStatus;  // a fault's "Status" for "/Info/UpdateTerminalInfo"; none: the server's
    bool card;           // the new-member card, else the small red-bag button alone
    bool older;
  };
  const Case cases[] = {
      // The server has not seen the terminal: "y".
      {"new terminal, signed out", false, nullptr, true, false},
      // From the second start on it answers "o".
      {"known terminal, signed out", false, nullptr, true, true},
      {"known terminal, signed in", true, nullptr, false, true},
      {"other answer, signed in", true, "n", true, false},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.signedIn && !MemberSession::isLoggedIn()) {
      // Signed in from the red-bag button the run before left, then the cash card closed.
      tapImage("redbag");
      signInFromNewMemberCard();
      tapImage("close_2");
      dismissGuide();
      ASSERT_TRUE(MemberSession::isLoggedIn());
    }
    control({{"action", "clear"}});
    if (c.terminalStatus) {
      control({{"action", "status"},
               {"path", "/Info/UpdateTerminalInfo"},
               {"status", c.terminalStatus},
               {"times", 1}});
    }
    kit::UserDefaults::standard().setBool(MemberSession::kOlder, true);
    const size_t asked = requestsTo("/Info/UpdateTerminalInfo").size();
    if (first) {
      launch();
    } else {
      relaunch();
    }
    first = false;
    ASSERT_TRUE(runUntil([&] { return c.card ? newMemberCardShows() : redBagShows(); }));
    settle(1);
    EXPECT_EQ(requestsTo("/Info/UpdateTerminalInfo").size(), asked + 1);
    EXPECT_EQ(newMemberCardShows(), c.card);
    EXPECT_EQ(redBagShows(), !c.card);
    EXPECT_FALSE(cashCardShows());
    EXPECT_EQ(storedBool(MemberSession::kOlder), c.older);
    EXPECT_EQ(storedBool(MemberSession::kIsGet), false);
    if (c.card) {
      tapImage("close_2");
      dismissGuide();
    }
    ASSERT_TRUE(redBagShows());
  }
}

// A share that does not go out asks for no reward; a reward the server refuses shows no money and
// leaves the packet to be taken, until the server says it was taken after all.
TEST_F(RootScreenMemberEndToEndTest, ACancelledShareOrARefusedRewardCreditsNothing) {
  launch();
  ASSERT_TRUE(runUntil([&] { return newMemberCardShows(); }));
  settle();
  signInFromNewMemberCard();

  kit::Configuration::shared().set("share_result", "cancel");
  const size_t linesBefore = outboxLines();
  tap("分享并领取");
  ASSERT_TRUE(runUntil([&] { return outboxLines() == linesBefore + 1; }));
  settle(2);
  EXPECT_EQ(outbox().back().value("result", ""), "cancel");
  EXPECT_TRUE(requestsTo("/Info/GetMyReward").empty());
  EXPECT_FALSE(moneyCardShows());
  EXPECT_FALSE(MemberSession::isGet());

  // The next start-up finds a signed-in member on a known terminal: the red-bag button.
  relaunch();
  kit::Configuration::shared().set("share_result", "success");
  ASSERT_TRUE(runUntil([&] { return redBagShows(); }));
  settle();
  tapImage("redbag");
  ASSERT_TRUE(cashCardShows());
  // This time the server refuses the reward (the demo member has it credited all the same), and
  // the logo cannot be had: the invitation goes out without a picture.
  control({{"action", "status"},
           {"path", "/Info/GetMyReward"},
           {"status", "n"},
           {"info", "新人红包已领取"},
           {"times", 1}});
  control({{"action", "close"}, {"path", "/images/jokeslogo.png"}, {"times", 10}});
  tap("分享并领取");
  ASSERT_TRUE(runUntil([&] { return requestsTo("/Info/GetMyReward").size() == 1; }));
  settle(2);
  control({{"action", "clear"}});
  EXPECT_EQ(outbox().back().value("result", ""), "success");
  EXPECT_FALSE(outbox().back().contains("imageBytes"));
  EXPECT_FALSE(moneyCardShows());
  EXPECT_FALSE(MemberSession::isGet());

  // The start-up after asks the server, which knows the packet taken: it counts as taken, the
  // first guide page shows instead of a card, and the terminal is not asked about.
  const size_t terminals = requestsTo("/Info/UpdateTerminalInfo").size();
  relaunch();
  ASSERT_TRUE(runUntil([&] { return MemberSession::isGet(); }));
  settle(1);
  EXPECT_EQ(storedBool(MemberSession::kOlder), true);
  EXPECT_TRUE(buttonWithImage("btn"));
  EXPECT_EQ(requestsTo("/Info/UpdateTerminalInfo").size(), terminals);
  EXPECT_FALSE(newMemberCardShows());
  EXPECT_FALSE(redBagShows());
}

// The server reads the request and drops its connection without an answer, once; a copy sent
// again would be answered as usual. The connections of the requests before are kept to be reused,
// which is where a transport that sends again on a new connection would send twice: a second
// reward request is money credited twice. A dropped request fails quietly and changes nothing.
TEST_F(RootScreenMemberEndToEndTest, ARewardOrTerminalRequestWhoseConnectionDropsWentOutOnce) {
  struct Case {
    const char* path;
    // Up to the request, the fault set just before it goes.
    std::function<void()> reach;
    // What shows after its failure.
    std::function<void()> check;
  };
  auto dropNext = [&](const char* path) {
    control({{"action", "close"}, {"path", path}, {"times", 1}});
  };
  const Case cases[] = {
      {"/Info/UpdateTerminalInfo",
       [&] {
         // Asked at start-up once the server said the packet was not taken.
         dropNext("/Info/UpdateTerminalInfo");
         launch();
       },
       [&] {
         EXPECT_FALSE(newMemberCardShows());
         EXPECT_FALSE(redBagShows());
         EXPECT_FALSE(storedBool(MemberSession::kOlder).has_value());
       }},
      {"/Info/GetMyReward",
       [&] {
         // The small red bag on the screen, then a sign-in from "my", which brings the cash
         // card over it.
         relaunch();
         closeStartUpCard();
         ASSERT_TRUE(redBagShows());
         tapImage("my");
         signInByPhone(kDemoPassword);
         ASSERT_TRUE(runUntil([&] { return cashCardShows(); }));
         settle();
         ASSERT_TRUE(redBagShows());
         kit::Configuration::shared().set("share_result", "success");
         dropNext("/Info/GetMyReward");
         tap("分享并领取");
       },
       [&] {
         EXPECT_FALSE(moneyCardShows());
         EXPECT_FALSE(labelWithText("+0.5元"));
         EXPECT_FALSE(MemberSession::isGet());
         // The small red bag stays to try again with.
         EXPECT_TRUE(redBagShows());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    c.reach();
    ASSERT_TRUE(runUntil([&] { return !requestsTo(c.path).empty(); }));
    // Time for the failure to arrive, and for a copy sent again to reach the server's log.
    kit::RunLoop::main().runUntil([] { return false; }, 0.5);
    settle();
    EXPECT_EQ(requestsTo(c.path).size(), 1u);
    c.check();
  }

  // The next try is answered: the reward is credited once.
  tapImage("redbag");
  ASSERT_TRUE(cashCardShows());
  tap("分享并领取");
  ASSERT_TRUE(runUntil([&] { return moneyCardShows(); }));
  EXPECT_TRUE(labelWithText("+0.5元"));
  EXPECT_TRUE(MemberSession::isGet());
  EXPECT_EQ(requestsTo("/Info/GetMyReward").size(), 2u);
}

}  // namespace
}  // namespace mirthly
