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
    : screen_(std::move(screen)), options_(options), host_(screen_) {}

CardSignIn::~CardSignIn() { removeCardView(); }

void CardSignIn::removeCardView() {
  // Its buttons would reach nobody: the card goes with the flow, at once.
  if (card_ && card_->isViewLoaded()) card_->view()->removeFromSuperview();
}

void CardSignIn::presentCard(int type, std::optional<std::string> description,
                             std::shared_ptr<kit::ViewController> host) {
  card_.reset();
  auto screen = screen_.lock();
  if (!screen) return;
  if (!host) host = screen;
  card_ = PavoPopupViewController::create(type, std::move(description));
  card_->setDelegate(std::weak_ptr<PavoPopupViewControllerDelegate>(shared_from_this()));
  host_ = host;
  // Over another screen the card may outlive the flow's own: the presenter keeps the flow, which
  // answers its buttons, for as long as the card is up.
  std::shared_ptr<void> owner;
  if (host != screen) owner = shared_from_this();
  kit::PopupPresenter::presentPopupViewController(host, card_, {}, std::move(owner));
}

void CardSignIn::dismissCard() {
  auto keep = shared_from_this();
  takeCardOff();
  card_.reset();
}

void CardSignIn::takeCardOff() {
  auto host = host_.lock();
  if (!host) return;
  // Over another screen, the card up there may by now be that screen's own.
  if (host != screen_.lock() && kit::PopupPresenter::popupViewController(host) != card_) return;
  kit::PopupPresenter::dismissPopupViewController(host);
}

void CardSignIn::offerCashPacket(std::shared_ptr<kit::ViewController> host) {
  if (!MemberSession::isGet()) presentCard(PopupViewTypeCashPacket, std::nullopt, std::move(host));
}

std::shared_ptr<kit::ViewController> CardSignIn::screenThatStays() const {
  auto screen = screen_.lock();
  auto navigation = screen ? screen->navigationController() : nullptr;
  if (!navigation || navigation->viewControllers().empty() ||
      navigation->topViewController() == screen) {
    return screen;
  }
  return navigation->viewControllers().front();
}

void CardSignIn::closeButtonClicked(PavoPopupViewController&) {
  // The card may be the one held: keep it alive until the dismissal has taken it off.
  auto card = card_;
  auto keep = shared_from_this();
  takeCardOff();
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
  MirthlyRequest("/Login/MobileLogin")
      .setForm({{"phone", phoneNumber}, {"pwd", key}, {"key", MirthlyManager::dateString()}})
      .sendWrite(
          [answered = answer(weak_from_this(), options_, Route::Phone)](const ApiReply& reply) {
            kit::Toast::show(kAlertImage, reply.info());
            answered(reply);
          },
          [](const kit::HttpError& error) {
            // Only the three known network codes have a tip; any other shows nothing.
            const std::string text = NetworkErrorTips::signInTextForCode(error.code);
            if (!text.empty()) kit::Toast::show(kAlertImage, text);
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
  offerCashPacket(screenThatStays());
}

void CardSignIn::nologin() { showLogin(); }

void CardSignIn::cancelChangePassword() { presentCard(PopupViewTypePhoneLogin); }

}  // namespace mirthly
