// The reward cards, the report form and the close rule, driven by touches on a card presented
// over a screen, with a presenter that records what the card asks of it.

#include "account/PavoPopupViewController.h"

#include <gtest/gtest.h>

#include "account/UserGuideView.h"
#include "common/MemberSession.h"
#include "kit/services/PopupPresenter.h"
#include "tests/account/AccountTestSupport.h"

namespace mirthly {
namespace {

using testing::buttonTitled;
using testing::buttonWithImage;
using testing::labelWithText;
using testing::viewsOf;

// A presenting screen that answers every operation and writes down each one.
class RecordingPresenter : public kit::ViewController, public PavoPopupViewControllerDelegate {
 public:
  // Each delegate call lands here in order as its name, and didSelectedIndex carries the number it
  // was given, so a test compares the whole sequence at once, e.g. {"didSelectedIndex 1",
  // "closeButtonClicked"}.
  std::vector<std::string> calls;

  // Unlike the other answers, closing also dismisses the popup from this screen, so the card is
  // gone once the fade ends; tests that expect the card to vanish rely on this.
  void closeButtonClicked(PavoPopupViewController&) override {
    calls.push_back("closeButtonClicked");
    kit::PopupPresenter::dismissPopupViewController(shared_from_this());
  }
  bool wexinlogin(PavoPopupViewController&) override { return note("wexinlogin"); }
  bool fastregister(PavoPopupViewController&) override { return note("fastregister"); }
  bool forgetKey(PavoPopupViewController&) override { return note("forgetKey"); }
  bool didSelectedIndex(std::int64_t index) override {
    return note("didSelectedIndex " + std::to_string(index));
  }
  bool showSmallRedBag() override { return note("showSmallRedBag"); }
  bool shareAndGetRedBag() override { return note("shareAndGetRedBag"); }

 private:
  // Every answered operation returns true, telling the card the presenter handled it.
  bool note(std::string call) {
    calls.push_back(std::move(call));
    return true;
  }
};

// A screen that answers only what it must.
class ClosingPresenter : public kit::ViewController, public PavoPopupViewControllerDelegate {
 public:
  // Counts closes only; every other delegate method is left to the protocol base, so the card
  // meets a presenter that does not answer those.
  int closes = 0;
  void closeButtonClicked(PavoPopupViewController&) override {
    ++closes;
    kit::PopupPresenter::dismissPopupViewController(shared_from_this());
  }
};

class PavoPopupViewControllerTest : public testing::AccountTest {
 protected:
  // The flag is set to taken by default, so cards close without the reminder; tests that want the
  // reminder set it to false themselves.
  PavoPopupViewControllerTest() {
    presenter = std::make_shared<RecordingPresenter>();
    showWindow(presenter);
    setIsGet(true);
  }

  // Keeps the newest card in card, replacing any earlier one, and waits out the fade so the card's
  // controls are on screen before a test touches them.
  std::shared_ptr<PavoPopupViewController> present(
      int type, std::optional<std::string> description = std::nullopt) {
    card = PavoPopupViewController::create(type, std::move(description));
    card->setDelegate(presenter);
    kit::PopupPresenter::presentPopupViewController(presenter, card);
    touch->wait(kit::PopupPresenter::fadeDuration);
    return card;
  }
  // The popup counts as up while the presenter still reports a popup controller, so checks after a
  // close must first wait out the fade.
  bool cardIsUp() const { return kit::PopupPresenter::popupViewController(presenter) != nullptr; }
  // Writes the flag that decides the close rule: when false, closing any card first asks the
  // presenter for showSmallRedBag.
  static void setIsGet(bool taken) {
    kit::UserDefaults::standard().setBool(MemberSession::kIsGet, taken);
  }
  // The guide pages on show: each lies on the window itself.
  std::vector<std::shared_ptr<UserGuideView>> guides() const {
    // Only pages whose superview is the window itself count, so a guide view nested inside another
    // view is ignored.
    return window->findAll<UserGuideView>(
        [&](const UserGuideView& g) { return g.superview() == window; });
  }
  size_t guidePages() const { return guides().size(); }
  void removeGuidePages() {
    for (const auto& guide : guides()) guide->removeFromSuperview();
    // The first page shows once per version: forget it was shown.
    kit::UserDefaults::standard().removeObjectForKey("CFBundleShortVersionString");
  }

  std::shared_ptr<RecordingPresenter> presenter;
  std::shared_ptr<PavoPopupViewController> card;
};

using Calls = std::vector<std::string>;

// 6 and 7 lie just past the card kinds, while -1 and 1000 lie far outside them. Each must give the
// same six-reason report form, and each is dismissed and faded out before the next, so one heading
// cannot be mistaken for the next one's.
TEST_F(PavoPopupViewControllerTest, EveryValueOutsideTheCardKindsIsTheReportForm) {
  for (int type : {6, 7, -1, 1000}) {
    SCOPED_TRACE(type);
    present(type);
    EXPECT_TRUE(labelWithText(window, "举报"));
    EXPECT_EQ(viewsOf<ButtonItem>(window).size(), 6u);
    kit::PopupPresenter::dismissPopupViewController(presenter);
    touch->wait(kit::PopupPresenter::fadeDuration);
    EXPECT_FALSE(labelWithText(window, "举报"));
  }
}

TEST_F(PavoPopupViewControllerTest, SubmitSendsTheChosenReasonNumberThenCloses) {
  present(PopupViewTypeReport);
  auto items = viewsOf<ButtonItem>(window);
  ASSERT_EQ(items.size(), 6u);
  // The first reason starts chosen, so submitting untouched sends 1: the number sent is the item's
  // position plus one.
  EXPECT_TRUE(items[0]->isSelected());
  tap(buttonTitled(window, "提交"));
  EXPECT_EQ(presenter->calls, (Calls{"didSelectedIndex 1", "closeButtonClicked"}));

  presenter->calls.clear();
  present(PopupViewTypeReport);
  tap(buttonTitled(window, "其他"));
  tap(buttonTitled(window, "其他"));  // tapping the chosen reason again keeps it
  items = viewsOf<ButtonItem>(window);
  ASSERT_EQ(items.size(), 6u);
  // Exactly one reason is chosen at a time, so after the double tap only item 5 is selected; it is
  // later sent as 5 + 1 = 6.
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i]->isSelected(), i == 5) << i;
  EXPECT_EQ(items[5]->currentImage()->name(), "on");
  EXPECT_EQ(items[0]->currentImage()->name(), "off");
  // A chosen reason shows the "on" picture and an orange title, while the others show "off".
  EXPECT_EQ(items[5]->currentTitleColor(), kit::Color::fromRGB(254, 110, 39));
  // Choosing another reason and coming back checks that the choice moves rather than adds up.
  tap(buttonTitled(window, "以前看过"));
  tap(buttonTitled(window, "其他"));
  tap(buttonTitled(window, "提交"));
  // The reason number is reported before the close, and the close goes through the presenter.
  EXPECT_EQ(presenter->calls, (Calls{"didSelectedIndex 6", "closeButtonClicked"}));
  touch->wait(kit::PopupPresenter::fadeDuration);
  EXPECT_FALSE(cardIsUp());
}

TEST_F(PavoPopupViewControllerTest, ReportReasonsLayOutInTwoColumnsWithTheBoxLeftOfTheReason) {
  present(PopupViewTypeReport);
  auto form = labelWithText(window, "举报")->superview();
  // Centred in the card's full-screen view.
  EXPECT_EQ(form->frame(), (kit::Rect{(375 - 266) / 2.0, (667 - 251) / 2.0, 266, 251}));
  auto items = viewsOf<ButtonItem>(window);
  ASSERT_EQ(items.size(), 6u);
  // The left column starts at x 34 with 105-point items and the right column at x 155 with
  // 77-point items. Item 1 shares row 51 with item 0, and item 5 sits 84 points lower in the right
  // column, so items run left to right, row by row.
  EXPECT_EQ(items[0]->frame(), (kit::Rect{34, 51, 105, 20}));
  EXPECT_EQ(items[1]->frame(), (kit::Rect{155, 51, 77, 20}));
  EXPECT_EQ(items[5]->frame(), (kit::Rect{155, 135, 77, 20}));
  // Forces the button's layout so its image view and title label have their final frames before
  // they are read.
  items[4]->layoutIfNeeded();
  // The 16-point box is centred in the 20-point row, (20 - 16) / 2 = 2, and the title starts 4
  // points after it, filling the remaining 105 - 20 = 85 points.
  EXPECT_EQ(items[4]->imageView()->frame(), (kit::Rect{0, 2, 16, 16}));
  EXPECT_EQ(items[4]->titleLabel()->frame(), (kit::Rect{20, 0, 85, 20}));
  EXPECT_EQ(items[4]->currentTitle(), "抄袭我的内容");
}

TEST_F(PavoPopupViewControllerTest, RewardCardsShowTheirAmounts) {
  // The credited card puts a plus sign before the description it was given.
  present(PopupViewTypeMoneyCredited, "0.3元");
  EXPECT_TRUE(labelWithText(window, "+0.3元"));
  EXPECT_TRUE(buttonTitled(window, "好的，知道了"));

  present(PopupViewTypeSignInReward, "0.03元");
  EXPECT_TRUE(labelWithText(window, "0.03元"));
  auto rule = labelWithText(window, "(每天签到随机奖励1-5分钱现金)");
  ASSERT_TRUE(rule);
  ASSERT_TRUE(rule->attributedText());
  const auto& text = *rule->attributedText();
  // Indices count characters of the rule text: 8 is the last grey one before the range, 9 to 13
  // cover its five characters, and 14 is grey again, so only the range is red.
  EXPECT_EQ(text.attributesAt(8).foregroundColor, kit::Color::fromRGB(51, 51, 51));  // "励"
  for (size_t i = 9; i < 14; ++i) {                                                  // "1-5分钱"
    EXPECT_EQ(text.attributesAt(i).foregroundColor, kit::Color::fromRGB(255, 82, 82)) << i;
  }
  EXPECT_EQ(text.attributesAt(14).foregroundColor, kit::Color::fromRGB(51, 51, 51));  // "现"
}

TEST_F(PavoPopupViewControllerTest, ClosingFollowsTheRedPacketRuleOnEveryCard) {
  struct Case {
    bool isGet;
    int type;
    const char* control;  // a title, or a picture for the close controls
    bool guide;
    Calls calls;
  };
  const Calls remind{"showSmallRedBag", "closeButtonClicked"};
  const Calls justClose{"closeButtonClicked"};
  // When not taken, every kind asks for the reminder first and leaves one guide page, through
  // either its title or its close picture. When taken, no card asks for the reminder, and only the
  // credited card still leaves a guide page.
  const Case cases[] = {
      {false, PopupViewTypeLogin, "close", true, remind},
      {false, PopupViewTypeReport, "close", true, remind},
      {false, PopupViewTypeSignInReward, "知道啦", true, remind},
      {false, PopupViewTypeMoneyCredited, "好的，知道了", true, remind},
      {false, PopupViewTypeNewMemberPacket, "close_2", true, remind},
      {true, PopupViewTypeMoneyCredited, "好的，知道了", true, justClose},
      {true, PopupViewTypeMoneyCredited, "close_2", true, justClose},
      {true, PopupViewTypeLogin, "close", false, justClose},
      {true, PopupViewTypePhoneLogin, "close", false, justClose},
      {true, PopupViewTypeCashPacket, "close_2", false, justClose},
      {true, PopupViewTypeReport, "close", false, justClose},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.control + (c.isGet ? " taken" : " not taken"));
    // Each case starts from no guide pages and an empty call list, so any page or call seen
    // afterwards comes from that case alone.
    removeGuidePages();
    setIsGet(c.isGet);
    presenter->calls.clear();
    present(c.type, "1元");
    auto control = buttonTitled(window, c.control);
    // Looks the control up by title first, then by picture, since the close controls carry only an
    // image.
    if (!control) control = buttonWithImage(window, c.control);
    tap(control);
    EXPECT_EQ(presenter->calls, c.calls);
    EXPECT_EQ(guidePages(), c.guide ? 1u : 0u);
    touch->wait(kit::PopupPresenter::fadeDuration);
    // Whatever the control, the card ends dismissed once the fade is over.
    EXPECT_FALSE(cardIsUp());
  }
}

TEST_F(PavoPopupViewControllerTest, CashCardSharesThenCloses) {
  present(PopupViewTypeCashPacket);
  EXPECT_TRUE(labelWithText(window, "给你发来一个现金红包"));
  tap(buttonTitled(window, "分享并领取"));
  // Sharing is reported first, then the card closes through the presenter's close.
  EXPECT_EQ(presenter->calls, (Calls{"shareAndGetRedBag", "closeButtonClicked"}));
  // The presenter's share may dismiss the card a second time later: harmless.
  kit::PopupPresenter::dismissPopupViewController(presenter);
  touch->wait(kit::PopupPresenter::fadeDuration);
  EXPECT_FALSE(cardIsUp());
}

TEST_F(PavoPopupViewControllerTest, APresenterThatAnswersOnlyCloseJustClosesTheCard) {
  auto plain = std::make_shared<ClosingPresenter>();
  showWindow(plain);
  setIsGet(false);  // showSmallRedBag would be asked: the presenter does not answer it
  // Sharing on the cash card and submitting on the report card each still close once, although the
  // presenter answers nothing else; the WeChat button on the login card leads to no close.
  for (int type : {PopupViewTypeCashPacket, PopupViewTypeReport, PopupViewTypeLogin}) {
    SCOPED_TRACE(type);
    auto shown = PavoPopupViewController::create(type);
    shown->setDelegate(plain);
    kit::PopupPresenter::presentPopupViewController(plain, shown);
    touch->wait(kit::PopupPresenter::fadeDuration);
    const int before = plain->closes;
    if (type == PopupViewTypeCashPacket) tap(buttonTitled(window, "分享并领取"));
    if (type == PopupViewTypeReport) tap(buttonTitled(window, "提交"));
    if (type == PopupViewTypeLogin) tap(buttonTitled(window, "微信一键登录"));  // not answered
    EXPECT_EQ(plain->closes, before + (type == PopupViewTypeLogin ? 0 : 1));
    // Clears the pages these closes left and the version record, so the next kind starts without
    // them.
    removeGuidePages();
  }
}

TEST_F(PavoPopupViewControllerTest, ACardWithoutPresenterDoesNothingButTheGuide) {
  setIsGet(false);
  removeGuidePages();
  auto lonely = PavoPopupViewController::create(PopupViewTypeReport);
  kit::PopupPresenter::presentPopupViewController(presenter, lonely);  // no delegate set
  touch->wait(kit::PopupPresenter::fadeDuration);
  tap(buttonWithImage(window, "close"));
  tap(buttonTitled(window, "提交"));
  // With no delegate, neither the close picture nor submit reaches the presenter. The not-taken
  // flag still makes exactly one guide page appear.
  EXPECT_TRUE(presenter->calls.empty());
  EXPECT_EQ(guidePages(), 1u);
}

TEST_F(PavoPopupViewControllerTest, NewMemberPacketTurnsIntoTheLoginCardAndKeepsItsCloseRule) {
  setIsGet(false);
  removeGuidePages();
  present(PopupViewTypeNewMemberPacket);
  EXPECT_TRUE(labelWithText(window, "新用户安装APP领取红包"));
  // The login button swaps the card's content in place instead of presenting a new card.
  tap(buttonTitled(window, "马上登录"));
  EXPECT_FALSE(labelWithText(window, "新用户安装APP领取红包"));
  EXPECT_TRUE(labelWithText(window, "登录后可以拆红包和赚钱"));
  EXPECT_TRUE(cardIsUp()) << "the same presentation";
  // The kind stays NewMemberPacket after the swap, and with the flag false the close still asks
  // for the reminder before closing.
  EXPECT_EQ(card->PopupViewType(), PopupViewTypeNewMemberPacket);
  tap(buttonWithImage(window, "close"));
  EXPECT_EQ(presenter->calls, (Calls{"showSmallRedBag", "closeButtonClicked"}));
}

TEST_F(PavoPopupViewControllerTest, PacketCardsShareOneFrame) {
  for (int type :
       {PopupViewTypeNewMemberPacket, PopupViewTypeCashPacket, PopupViewTypeMoneyCredited}) {
    SCOPED_TRACE(type);
    present(type, "1元");
    auto close = buttonWithImage(window, "close_2");
    ASSERT_TRUE(close);
    auto packet = std::dynamic_pointer_cast<kit::ImageView>(close->superview());
    ASSERT_TRUE(packet);
    // On the 375-wide window the packet is centred: x 46.875, width 281.25, y (667 - 281) / 2 =
    // 193.
    EXPECT_EQ(packet->frame(), (kit::Rect{375 * 0.125, (667 - 281) / 2.0, 375 * 0.75, 281}));
    EXPECT_EQ(packet->image()->name(), "packets");
    // The close picture sits 50 points in from the packet's right edge, 281.25 - 50 = 231.25, in
    // the packet's own coordinates since the packet is its superview.
    EXPECT_EQ(close->frame(), (kit::Rect{375 * 0.75 - 50, 26, 21, 21}));
    // The logo comes from the bundle's picture file.
    auto logos = viewsOf<kit::ImageView>(packet, [](const kit::ImageView& v) {
      // The logo is found by its frame: 70 points square, centred at x (281.25 - 70) / 2 =
      // 105.625, and 35 points from the top.
      return v.frame() == kit::Rect{(375 * 0.75 - 70) / 2, 35, 70, 70};
    });
    ASSERT_EQ(logos.size(), 1u);
    EXPECT_TRUE(logos[0]->image());
    // A radius of half the 70-point side makes the logo round.
    EXPECT_EQ(logos[0]->layer()->cornerRadius(), 35);
  }
}

}  // namespace
}  // namespace mirthly
