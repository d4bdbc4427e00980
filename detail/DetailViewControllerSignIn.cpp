// The detail screen's side of signing in: the cards it shows, the WeChat and phone sign-in it
// runs itself, and the answers of the registration and password reset screens it pushes.

#include "common/ApiReply.h"
#include "common/MemberSession.h"
#include "common/MirthlyManager.h"
#include "common/MirthlyRequest.h"
#include "common/NetworkErrorTips.h"
#include "detail/DetailViewController.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Weakly.h"
#include "kit/services/PopupPresenter.h"
#include "kit/services/ShareService.h"
#include "kit/services/Toast.h"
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
  auto screen = RegisterViewController::create();
  screen->setDelegate(std::weak_ptr<RegisterViewControllerDelegate>(self()));
  if (auto nav = navigationController()) nav->pushViewController(screen, true);
  return true;
}

bool DetailViewController::forgetKey(PavoPopupViewController&) {
  dismissCard();
  lvctrl.reset();
  auto screen = ForgetKeyViewController::create();
  screen->setDelegate(std::weak_ptr<ForgetKeyViewControllerDelegate>(self()));
  if (auto nav = navigationController()) nav->pushViewController(screen, true);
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
  kit::ShareService& service = kit::ShareService::shared();
  if (!service.isWeChatInstalled()) return true;
  service.queryWeChatUser(kit::weakly(
      this, [](DetailViewController& self, bool success, const std::optional<kit::SocialUser>& user,
               const std::string&) {
        if (!success) return;
        if (user) {
          const kit::Json* unionid = kit::lookup(user->rawData, "unionid");
          self.wxloginWithOpenid(user->uid, unionid ? kit::describe(*unionid) : std::string(),
                                 MirthlyManager::dateString(), MirthlyManager::getUUID(),
                                 user->nickname, user->profileImage, MirthlyManager::GetSpreadID(),
                                 MirthlyManager::apiHost() + "/My", MirthlyManager::deviceString());
        }
        // The next sign-in asks WeChat again.
        kit::ShareService::shared().cancelWeChatAuthorization();
      }));
  return true;
}

void DetailViewController::wxloginWithOpenid(const std::string& openid, const std::string& unionid,
                                             const std::string& key, const std::string& terminalid,
                                             const std::string& nickname, const std::string& icon,
                                             const std::string& by, const std::string& reurl,
                                             const std::string& terminalType) {
  requests_.add(MirthlyRequest("/Login/App")
                    .setForm({{"openid", openid},
                              {"unionid", unionid},
                              {"key", key},
                              {"terminalid", terminalid},
                              {"nickname", nickname},
                              {"icon", icon},
                              {"by", by},
                              {"reurl", reurl},
                              {"TerminalType", terminalType}})
                    .send(kit::weakly(this, [](DetailViewController& self, const ApiReply& reply) {
                      if (reply.isSuccess()) self.signedIn(reply);
                    })));
}

// --- Phone ---

bool DetailViewController::fastlogin(PavoPopupViewController&, const std::string& phoneNumber,
                                     const std::string& key) {
  requests_.add(
      MirthlyRequest("/Login/MobileLogin")
          .setForm({{"phone", phoneNumber}, {"pwd", key}, {"key", MirthlyManager::dateString()}})
          .send(kit::weakly(this,
                            [](DetailViewController& self, const ApiReply& reply) {
                              kit::Toast::show(kWarningImage, reply.info());
                              if (reply.isSuccess()) self.signedIn(reply);
                            }),
                [](const kit::HttpError& error) {
                  const std::string text = NetworkErrorTips::signInTextForCode(error.code);
                  if (!text.empty()) kit::Toast::show(kWarningImage, text);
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
