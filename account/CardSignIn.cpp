#include "account/CardSignIn.h"

#include <optional>
#include <utility>

#include "common/ApiReply.h"
#include "common/MirthlyManager.h"
#include "common/MirthlyRequest.h"
#include "common/NetworkErrorTips.h"
#include "kit/foundation/Values.h"
#include "kit/services/ShareService.h"
#include "kit/services/Toast.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ViewController.h"

namespace mirthly {

void CardSignIn::signInWithWeChat(std::weak_ptr<const void> owner, kit::RequestBag& bag,
                                  std::string reurl, Answer answered) {
  auto& sharing = kit::ShareService::shared();
  if (!sharing.isWeChatInstalled()) return;
  sharing.queryWeChatUser([owner = std::move(owner), &bag, reurl = std::move(reurl),
                           answered = std::move(answered)](
                              bool success, const std::optional<kit::SocialUser>& user,
                              const std::string&) {
    // `bag` lives as long as its owner.
    if (owner.expired() || !success) return;
    if (user) {
      const kit::Json* unionid = kit::lookup(user->rawData, "unionid");
      bag.add(MirthlyRequest("/Login/App")
                  .setForm({{"openid", user->uid},
                            {"unionid", unionid ? kit::describe(*unionid) : std::string()},
                            {"key", MirthlyManager::dateString()},
                            {"terminalid", MirthlyManager::getUUID()},
                            {"nickname", user->nickname},
                            {"icon", user->profileImage},
                            {"by", MirthlyManager::GetSpreadID()},
                            {"reurl", reurl},
                            {"TerminalType", MirthlyManager::deviceString()}})
                  .send(answered));
    }
    kit::ShareService::shared().cancelWeChatAuthorization();
  });
}

void CardSignIn::signInWithPhone(kit::RequestBag& bag, const std::string& phone,
                                 const std::string& password, Answer answered, BlankTip blankTip) {
  bag.add(MirthlyRequest("/Login/MobileLogin")
              .setForm({{"phone", phone}, {"pwd", password}, {"key", MirthlyManager::dateString()}})
              .send(
                  [answered = std::move(answered)](const ApiReply& reply) {
                    kit::Toast::show(kAlertImage, reply.info());
                    answered(reply);
                  },
                  [blankTip](const kit::HttpError& error) {
                    const std::string text = NetworkErrorTips::signInTextForCode(error.code);
                    if (!text.empty() || blankTip == BlankTip::Shown) kit::Toast::show(kAlertImage, text);
                  }));
}

void CardSignIn::pushRegister(kit::ViewController& from,
                              std::weak_ptr<RegisterViewControllerDelegate> delegate) {
  auto screen = RegisterViewController::create();
  screen->setDelegate(std::move(delegate));
  if (auto navigation = from.navigationController()) navigation->pushViewController(screen, true);
}

void CardSignIn::pushForgetKey(kit::ViewController& from,
                               std::weak_ptr<ForgetKeyViewControllerDelegate> delegate) {
  auto screen = ForgetKeyViewController::create();
  screen->setDelegate(std::move(delegate));
  if (auto navigation = from.navigationController()) navigation->pushViewController(screen, true);
}

}  // namespace mirthly
