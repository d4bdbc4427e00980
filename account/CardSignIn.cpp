#include "account/CardSignIn.h"

#include <optional>
#include <utility>

#include "common/ApiReply.h"
#include "common/MemberSession.h"
#include "common/MirthlyManager.h"
#include "common/MirthlyRequest.h"
#include "common/NetworkErrorTips.h"
#include "kit/controls/Toast.h"
#include "kit/foundation/Values.h"
#include "kit/foundation/Weakly.h"
#include "kit/services/PopupPresenter.h"
#include "kit/services/ShareService.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ViewController.h"

namespace mirthly {

std::shared_ptr<CardSignIn> CardSignIn::create(const std::shared_ptr<kit::ViewController>& screen,
                                               Options options) {
  return std::make_shared<CardSignIn>(screen, options);
}

CardSignIn::CardSignIn(std::weak_ptr<kit::ViewController> screen, Options options)
    : screen_(std::move(screen)), options_(options) {}

void CardSignIn::presentCard(int type, std::optional<std::string> description) {
  card_.reset();
  auto screen = screen_.lock();
  if (!screen) return;
  card_ = PavoPopupViewController::create(type, std::move(description));
  card_->setDelegate(std::weak_ptr<PavoPopupViewControllerDelegate>(shared_from_this()));
  kit::PopupPresenter::presentPopupViewController(screen, card_);
}

void CardSignIn::dismissCard() {
  if (auto screen = screen_.lock()) kit::PopupPresenter::dismissPopupViewController(screen);
  card_.reset();
}

void CardSignIn::offerCashPacket() {
  if (!MemberSession::isGet()) presentCard(PopupViewTypeCashPacket);
}

void CardSignIn::closeButtonClicked(PavoPopupViewController&) {
  // The card may be the one held: keep it alive until the dismissal has taken it off.
  auto card = card_;
  if (auto screen = screen_.lock()) kit::PopupPresenter::dismissPopupViewController(screen);
}

bool CardSignIn::contact(PavoPopupViewController&) { return true; }

bool CardSignIn::didSelectedIndex(std::int64_t index) {
  if (!onReportReason) return false;
  onReportReason(index);
  return true;
}

bool CardSignIn::showSmallRedBag() {
  if (!onShowSmallRedBag) return false;
  onShowSmallRedBag();
  return true;
}

bool CardSignIn::shareAndGetRedBag() {
  if (!onShareAndGetRedBag) return false;
  onShareAndGetRedBag();
  return true;
}

// --- WeChat ---

bool CardSignIn::wexinlogin(PavoPopupViewController&) {
  auto& sharing = kit::ShareService::shared();
  if (!sharing.isWeChatInstalled()) return true;
  sharing.queryWeChatUser(
      kit::weakly(this, [](CardSignIn& self, bool success,
                           const std::optional<kit::SocialUser>& user, const std::string&) {
        if (!success) return;
        if (user) {
          const kit::Json* unionid = kit::lookup(user->rawData, "unionid");
          MirthlyRequest("/Login/App")
              .setForm({{"openid", user->uid},
                        {"unionid", unionid ? kit::describe(*unionid) : std::string()},
                        {"key", MirthlyManager::dateString()},
                        {"terminalid", MirthlyManager::getUUID()},
                        {"nickname", user->nickname},
                        {"icon", user->profileImage},
                        {"by", MirthlyManager::GetSpreadID()},
                        {"reurl", MirthlyRequest::fullAddress("/My")},
                        {"TerminalType", MirthlyManager::deviceString()}})
              .sendWrite(answer(self.weak_from_this(), self.options_, Route::WeChat));
        }
        // The next sign-in asks WeChat again.
        kit::ShareService::shared().cancelWeChatAuthorization();
      }));
  return true;
}

// --- Phone ---

bool CardSignIn::fastlogin(PavoPopupViewController&, const std::string& phoneNumber,
                           const std::string& key) {
  const BlankTip blankTip = options_.blankTip;
  MirthlyRequest("/Login/MobileLogin")
      .setForm({{"phone", phoneNumber}, {"pwd", key}, {"key", MirthlyManager::dateString()}})
      .sendWrite(
          [answered = answer(weak_from_this(), options_, Route::Phone)](const ApiReply& reply) {
            kit::Toast::show(kAlertImage, reply.info());
            answered(reply);
          },
          [blankTip](const kit::HttpError& error) {
            const std::string text = NetworkErrorTips::signInTextForCode(error.code);
            if (!text.empty() || blankTip == BlankTip::Shown) kit::Toast::show(kAlertImage, text);
          });
  return true;
}

std::function<void(const ApiReply&)> CardSignIn::answer(std::weak_ptr<CardSignIn> flow,
                                                        Options options, Route route) {
  // A sign-in changes the server's session, so it runs to its end even when the screen that
  // asked is gone; the member is then signed in (session and cookies stored) all the same, and
  // only the cards and the screen are left alone.
  return [flow = std::move(flow), options, route](const ApiReply& reply) {
    if (!reply.isSuccess()) return;
    MemberSession::recordSignIn(reply, options.storesName);
    if (auto self = flow.lock()) self->signedIn(route);
  };
}

void CardSignIn::signedIn(Route route) {
  dismissCard();
  offerCashPacket();
  if (onSignedIn) onSignedIn(route);
}

// --- Registration and password reset ---

bool CardSignIn::fastregister(PavoPopupViewController&) {
  dismissCard();
  auto screen = screen_.lock();
  if (!screen) return true;
  auto form = RegisterViewController::create();
  form->setDelegate(std::weak_ptr<RegisterViewControllerDelegate>(shared_from_this()));
  if (auto navigation = screen->navigationController()) navigation->pushViewController(form, true);
  return true;
}

bool CardSignIn::forgetKey(PavoPopupViewController&) {
  dismissCard();
  auto screen = screen_.lock();
  if (!screen) return true;
  auto form = ForgetKeyViewController::create();
  form->setDelegate(std::weak_ptr<ForgetKeyViewControllerDelegate>(shared_from_this()));
  if (auto navigation = screen->navigationController()) navigation->pushViewController(form, true);
  return true;
}

void CardSignIn::registerAccountWithBalance(const std::string&, const std::string&) {
  if (onRegistered) onRegistered();
  dismissCard();
  offerCashPacket();
}

void CardSignIn::nologin() { showLogin(); }

void CardSignIn::cancelChangePassword() { presentCard(PopupViewTypePhoneLogin); }

}  // namespace mirthly
