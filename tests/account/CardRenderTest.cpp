// Every kind of card drawn over a screen as the member sees it: a PNG per card (kept in the
// test's output folder for a look) and the view-tree dump naming its title.

#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "account/PavoPopupViewController.h"
#include "kit/render/Renderer.h"
#include "kit/render/ViewTreeDump.h"
#include "kit/services/PopupPresenter.h"
#include "tests/account/AccountTestSupport.h"

namespace mirthly {
namespace {

// Presents the cards and takes their close callback, which does nothing, so each card stays on
// screen.
class QuietPresenter : public kit::ViewController, public PavoPopupViewControllerDelegate {
 public:
  void closeButtonClicked(PavoPopupViewController&) override {}
};

// Whether some view of the dump shows `text`.
bool dumpShows(const kit::Json& entry, const std::string& text) {
  // Only JSON objects are inspected; any other entry counts as not showing. The text must equal
  // `text` exactly, not merely contain it, and the search recurses depth first through "subviews".
  if (entry.is_object()) {
    const auto t = entry.find("text");
    if (t != entry.end() && t->is_string() && t->get<std::string>() == text) return true;
    const auto subs = entry.find("subviews");
    if (subs != entry.end()) {
      for (const auto& sub : *subs) {
        if (dumpShows(sub, text)) return true;
      }
    }
  }
  return false;
}

// Reuses the account fixture: fresh app state, temporary home, manual clock and touch driver.
class CardRenderTest : public testing::AccountTest {};

TEST_F(CardRenderTest, EachCardDrawsWithItsTitle) {
  struct Case {
    int type;
    const char* file;
    const char* title;
    // Passed to create; nullopt for cards that show no amount.
    std::optional<std::string> description;
  };
  const Case cases[] = {
      {PopupViewTypeSignInReward, "card-0-sign-in-reward", "签到成功！恭喜您获得", "0.03元"},
      {PopupViewTypeLogin, "card-1-login", "登录后可以拆红包和赚钱", std::nullopt},
      {PopupViewTypeNewMemberPacket, "card-2-new-member", "新用户安装APP领取红包", std::nullopt},
      {PopupViewTypeCashPacket, "card-3-cash", "给你发来一个现金红包", std::nullopt},
      {PopupViewTypeMoneyCredited, "card-4-money", "钱已存入你的账号", "0.3元"},
      {PopupViewTypePhoneLogin, "card-5-phone", "登录手机账号", std::nullopt},
      {PopupViewTypeReport, "card-6-report", "举报", std::nullopt},
  };
  // Lives under the temporary home, so the pictures last only as long as the test's home.
  const std::filesystem::path out = home.path() / "cards";
  std::filesystem::create_directories(out);
  auto presenter = std::make_shared<QuietPresenter>();
  showWindow(presenter);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto card = PavoPopupViewController::create(c.type, c.description);
    card->setDelegate(presenter);
    kit::PopupPresenter::presentPopupViewController(presenter, card);
    // Waits past the fade so the card is fully drawn before the picture and the dump are taken.
    touch->wait(kit::PopupPresenter::fadeDuration + 0.05);

    const auto png = out / (std::string(c.file) + ".png");
    // Removes any earlier file, so the size check below measures this write alone.
    std::filesystem::remove(png);
    ASSERT_TRUE(kit::Renderer::writePng(*window, png));
    // More than 1000 bytes rules out an empty or near-blank image.
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
    const kit::Json dump = kit::dumpViewTree(*window);
    EXPECT_TRUE(dumpShows(dump, c.title));
  }

  // The customer-service card, reached from the login card.
  auto card = PavoPopupViewController::create(PopupViewTypeLogin);
  card->setDelegate(presenter);
  kit::PopupPresenter::presentPopupViewController(presenter, card);
  touch->wait(kit::PopupPresenter::fadeDuration + 0.05);
  // Returns null unless exactly one visible button has this title; the tap's ASSERT then fails.
  tap(testing::buttonTitled(window, "联系客服"));
  ASSERT_TRUE(kit::Renderer::writePng(*window, out / "card-service.png"));
  EXPECT_TRUE(dumpShows(kit::dumpViewTree(*window), "联系客服微信"));
}

}  // namespace
}  // namespace mirthly
