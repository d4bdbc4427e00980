// The detail screen's side of signing in: the cards it shows, the WeChat and phone sign-in it
// runs itself, and the answers of the registration and password reset screens it pushes.

#include "account/CardSignIn.h"
#include "common/ApiReply.h"
#include "common/MemberSession.h"
#include "common/MirthlyManager.h"
#include "detail/DetailViewController.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Weakly.h"
#include "kit/services/PopupPresenter.h"
#include "kit/ui/NavigationController.h"

namespace mirthly {

void DetailViewController::presentCard(int type) {
  lvctrl = PavoPopupViewController::create(type);
  lvctrl->setDelegate(std::weak_ptr<PavoPopupViewControllerDelegate>(self()));
  kit::PopupPresenter::presentPopupViewController(self(), lvctrl);
}

void DetailViewController::dismissCard() { kit::PopupPresenter::dismissPopupViewController(self()); }

void DetailViewController::showLoginViewController() { presentCard(PopupViewTypeLogin); }

void DetailViewController::closeButtonClicked(PavoPopupViewController&) { dismissCard(); }

bool DetailViewController::didSelectedIndex(std::int64_t index) {
  reportWithReportType(std::to_string(index));
  return true;
}

bool DetailViewController::fastregister(PavoPopupViewController&) {
  dismissCard();
  lvctrl.reset();
  CardSignIn::pushRegister(*this, self());
  return true;
}

bool DetailViewController::forgetKey(PavoPopupViewController&) {
  dismissCard();
  lvctrl.reset();
  CardSignIn::pushForgetKey(*this, self());
  return true;
}

void DetailViewController::registerAccountWithBalance(const std::string&, const std::string&) {
  dismissCard();
  lvctrl.reset();
  if (!MemberSession::isGet()) presentCard(PopupViewTypeCashPacket);
}

void DetailViewController::nologin() { showLoginViewController(); }

void DetailViewController::cancelChangePassword() { presentCard(PopupViewTypePhoneLogin); }

// --- WeChat ---

bool DetailViewController::wexinlogin(PavoPopupViewController&) {
  CardSignIn::signInWithWeChat(
      weak_from_this(), requests_, MirthlyManager::apiHost() + "/My",
      kit::weakly(this, [](DetailViewController& self, const ApiReply& reply) {
        if (reply.isSuccess()) self.signedIn(reply);
      }));
  return true;
}

// --- Phone ---

bool DetailViewController::fastlogin(PavoPopupViewController&, const std::string& phoneNumber,
                                     const std::string& key) {
  CardSignIn::signInWithPhone(
      requests_, phoneNumber, key,
      kit::weakly(this, [](DetailViewController& self, const ApiReply& reply) {
        if (reply.isSuccess()) self.signedIn(reply);
      }));
  return true;
}

void DetailViewController::signedIn(const ApiReply& reply) {
  dismissCard();
  lvctrl.reset();
  // "Name" is left alone: the root screen's member refresh brings it.
  MemberSession::recordSignIn(reply, /*withName=*/false);
  if (!MemberSession::isGet()) presentCard(PopupViewTypeCashPacket);
  kit::NotificationCenter::defaultCenter().post(MemberSession::kRefreshNotification);
}

}  // namespace mirthly
