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
// the pushes of the two form screens take it off and drop it.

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
  // Whether a phone sign-in that failed on the network toasts a tip-less failure with a blank
  // toast.
  enum class BlankTip { Skipped, Shown };

  struct Options {
    // The answer's "Name" is stored with the sign-in; else the next member refresh brings it.
    bool storesName = false;
    BlankTip blankTip = BlankTip::Skipped;
  };

  // `screen` presents the cards and pushes the form screens; the flow holds it weakly.
  static std::shared_ptr<CardSignIn> create(const std::shared_ptr<kit::ViewController>& screen,
                                            Options options);
  CardSignIn(std::weak_ptr<kit::ViewController> screen, Options options);

  // The member signed in: recorded, the card gone and the cash packet card up when due.
  std::function<void(Route route)> onSignedIn;
  // The registration screen reported success; sent before the card goes.
  std::function<void()> onRegistered;
  // Card operations that are the screen's own (see PavoPopupViewControllerDelegate); a set one
  // handles the operation, an unset one does not.
  std::function<void(std::int64_t reason)> onReportReason;
  std::function<void()> onShowSmallRedBag;
  std::function<void()> onShareAndGetRedBag;

  // Drops the held card, then holds and presents a new one of `type`.
  void presentCard(int type, std::optional<std::string> description = std::nullopt);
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
  // The cash red packet card, for a member who has not taken the packet yet.
  void offerCashPacket();

  std::weak_ptr<kit::ViewController> screen_;
  Options options_;
  std::shared_ptr<PavoPopupViewController> card_;
};

}  // namespace mirthly
