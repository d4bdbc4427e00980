#pragma once
// The one sign-in flow behind the login cards, owned by each screen that shows them (the detail
// screen, the member's page, the root screen). It holds the card on show and is its delegate, and
// the delegate of the registration and password reset screens the phone card leads to; it runs
// the WeChat sign-in ("/Login/App" with the user WeChat hands over) and the phone sign-in
// ("/Login/MobileLogin"), records the member, shows the cash red packet card to a member who has
// not taken it yet, and then tells its screen through `onSignedIn`. The sign-in requests run to
// their end even when the screen goes: an accepted one still records the member.
//
// At most one card shows at a time: a new one replaces the one held. A card's close control takes
// it off but the flow keeps holding it (it may be the card going); the sign-ins, registration and
// the pushes of the two form screens take it off and drop it. A card never outlives the flow that
// can close it: the flow takes its card off when it goes. After a registration the navigation
// returns to its root, so the cash red packet card goes over that screen, which stays, and the
// flow stays with its card until the card is closed, whether or not its own screen is left.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "account/ForgetKeyViewController.h"
#include "account/PavoPopupViewController.h"
#include "account/RegisterViewController.h"
#include "kit/net/WriteRequest.h"

namespace kit {
class ViewController;
}

namespace mirthly {

class ApiReply;

class CardSignIn : public PavoPopupViewControllerDelegate,
                   public RegisterViewControllerDelegate,
                   public ForgetKeyViewControllerDelegate,
                   public std::enable_shared_from_this<CardSignIn> {
 public:
  static constexpr const char* kAlertImage = "picker_alert_sigh";

  enum class Route { WeChat, Phone };
  struct Options {
    // The answer's "Name" is stored with the sign-in; else the next member refresh brings it.
    bool storesName = false;
  };

  // `screen` presents the cards and pushes the form screens; the flow holds it weakly.
  static std::shared_ptr<CardSignIn> create(const std::shared_ptr<kit::ViewController>& screen,
                                            Options options);
  CardSignIn(std::weak_ptr<kit::ViewController> screen, Options options);
  ~CardSignIn() override;
  CardSignIn(const CardSignIn&) = delete;
  CardSignIn& operator=(const CardSignIn&) = delete;

  // The member signed in: recorded, the card gone and the cash packet card up when due.
  std::function<void(Route route)> onSignedIn;
  // The registration screen reported success; sent before the card goes.
  std::function<void()> onRegistered;
  // Card operations that are the screen's own (see PavoPopupViewControllerDelegate); a set one
  // handles the operation, an unset one does not.
  std::function<void(std::int64_t reason)> onReportReason;
  std::function<void()> onShowSmallRedBag;
  std::function<void()> onShareAndGetRedBag;

  // Drops the held card, then holds and presents a new one of `type` over the flow's screen, or
  // over `host` when given (a screen that stays when the flow's own screen is left).
  void presentCard(int type, std::optional<std::string> description = std::nullopt,
                   std::shared_ptr<kit::ViewController> host = nullptr);
  void showLogin() { presentCard(PopupViewTypeLogin); }
  // Takes the card off and drops it.
  void dismissCard();
  const std::shared_ptr<PavoPopupViewController>& card() const { return card_; }

  // PavoPopupViewControllerDelegate
  void closeButtonClicked(PavoPopupViewController& card) override;
  bool wexinlogin(PavoPopupViewController& card) override;
  bool contact(PavoPopupViewController& card) override;
  bool fastlogin(PavoPopupViewController& card, const std::string& phoneNumber,
                 const std::string& key) override;
  bool fastregister(PavoPopupViewController& card) override;
  bool forgetKey(PavoPopupViewController& card) override;
  bool didSelectedIndex(std::int64_t index) override;
  bool showSmallRedBag() override;
  bool shareAndGetRedBag() override;
  // RegisterViewControllerDelegate
  void registerAccountWithBalance(const std::string& balance,
                                  const std::string& inviteCount) override;
  void nologin() override;
  // ForgetKeyViewControllerDelegate
  void cancelChangePassword() override;

 private:
  // What an answer to a sign-in does: the stored part always, the rest while `flow` exists.
  static std::function<void(const ApiReply&)> answer(std::weak_ptr<CardSignIn> flow,
                                                     Options options, Route route);
  void signedIn(Route route);
  // The cash red packet card, for a member who has not taken the packet yet, over `host` (the
  // flow's screen when null).
  void offerCashPacket(std::shared_ptr<kit::ViewController> host = nullptr);
  // Where the navigation settles after a registration: the flow's screen when it is on top, else
  // the root the registration screen returns to.
  std::shared_ptr<kit::ViewController> screenThatStays() const;
  // Takes the held card's view off at once (no fade).
  void removeCardView();
  // Fades the card over `host_` out when it is this flow's.
  void takeCardOff();

  std::weak_ptr<kit::ViewController> screen_;
  Options options_;
  std::shared_ptr<PavoPopupViewController> card_;
  // The screen the held card is presented over.
  std::weak_ptr<kit::ViewController> host_;
};

}  // namespace mirthly
