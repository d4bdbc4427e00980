// The root screen's member half: the "my" and "release" buttons, the cards of its sign-in flow,
// the new-member red packet with its invitation share, and the member refresh.

#include <nlohmann/json.hpp>

#include "account/CardSignIn.h"
#include "account/MyViewController.h"
#include "account/UserGuideView.h"
#include "app/ViewController.h"
#include "common/ApiReply.h"
#include "common/AppConfiguration.h"
#include "common/MemberSession.h"
#include "common/MirthlyManager.h"
#include "common/MirthlyRequest.h"
#include "common/ScreenMetrics.h"
#include "common/ScreenRegistry.h"
#include "common/ShareContentTable.h"
#include "common/SharePicture.h"
#include "kit/foundation/Format.h"
#include "kit/foundation/Strings.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/foundation/Weakly.h"
#include "kit/ui/NamedImage.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"

namespace mirthly {

namespace {

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

std::shared_ptr<ViewController> ViewController::self() {
  return std::static_pointer_cast<ViewController>(shared_from_this());
}

void ViewController::refresh() {
  if (MemberSession::isLoggedIn()) GetCurrMemberInfo();
}

void ViewController::enterMy() {
  if (!MemberSession::isLoggedIn()) {
    showLoginViewController();
    return;
  }
  if (auto nav = navigationController()) {
    nav->pushViewController(MyViewController::create(MirthlyRequest::fullAddress("/My")), true);
  }
}

void ViewController::post() {
  if (!MemberSession::isLoggedIn()) {
    showLoginViewController();
    return;
  }
  ScreenRegistry::shared().openPost(shared_from_this(), {});
}

CardSignIn& ViewController::signIn() {
  if (!signIn_) {
    signIn_ = CardSignIn::create(self(), {/*storesName=*/true});
    signIn_->onShowSmallRedBag =
        kit::weakly(this, [](ViewController& self) { self.showSmallRedBag(); });
    signIn_->onShareAndGetRedBag =
        kit::weakly(this, [](ViewController& self) { self.didClickOnImageIndex(0); });
  }
  return *signIn_;
}

const std::shared_ptr<PavoPopupViewController>& ViewController::card() const {
  static const std::shared_ptr<PavoPopupViewController> none;
  return signIn_ ? signIn_->card() : none;
}

void ViewController::showLoginViewController() { signIn().showLogin(); }

void ViewController::isGetNewUserReward() {
  memberRequests_.add(MirthlyRequest("/Info/IsGetHongbao")
                          .send(kit::weakly(this, [](ViewController& self, const ApiReply& reply) {
                            auto& defaults = kit::UserDefaults::standard();
                            const bool taken = kit::boolValue(reply.value("IsGet"));
                            defaults.setBool(MemberSession::kIsGet, taken);
                            defaults.synchronize();
                            if (taken) {
                              defaults.setBool(MemberSession::kOlder, true);
                              defaults.synchronize();
                              UserGuideView::show();
                            } else {
                              self.isOldUser();
                            }
                          })));
}

void ViewController::isOldUser() {
  // The server records the terminal: a write, sent once (a dropped connection fails it quietly).
  MirthlyRequest("/Info/UpdateTerminalInfo")
      .setForm({{"terminalID", MirthlyManager::getUUID()},
                {"terminalType", MirthlyManager::deviceString()},
                {"key", MirthlyManager::dateString()}})
      .sendWrite([weak = std::weak_ptr<ViewController>(self())](const ApiReply& reply) {
        const bool known = reply.status() == "o";
        if (!known) {
          auto& defaults = kit::UserDefaults::standard();
          defaults.setBool(MemberSession::kOlder, false);
          defaults.synchronize();
        }
        auto screen = weak.lock();
        if (!screen) return;
        if (known && MemberSession::isLoggedIn()) {
          screen->showSmallRedBag();
          return;
        }
        screen->signIn().presentCard(PopupViewTypeNewMemberPacket);
      });
}

bool ViewController::showSmallRedBag() {
  if (srbView) return true;
  const kit::Rect screen = kit::Screen::main().bounds();
  srbView = kit::Button::create(
      kit::ButtonType::Custom,
      {screen.width() - 75, screen.height() - 49 - 66 - ScreenMetrics::kBarsHeight, 60, 66});
  srbView->setImage(kit::namedImage("redbag"));
  srbView->addTarget(
      kit::weakly(this, [](ViewController& self, kit::Control&) { self.showBigRedBag(); }),
      kit::ControlEventTouchUpInside);
  view()->addSubview(srbView);
  return true;
}

void ViewController::removeSmallRedBag() {
  if (srbView) srbView->removeFromSuperview();
  srbView.reset();
}

void ViewController::showBigRedBag() {
  removeSmallRedBag();
  signIn().presentCard(MemberSession::isLoggedIn() ? PopupViewTypeCashPacket
                                                   : PopupViewTypeNewMemberPacket);
}

void ViewController::didClickOnImageIndex(long index) {
  // The name and id as they are now, not when the share answers.
  const std::string text = replaceAll(kInviteText, "昵称", MemberSession::name());
  ShareSession::Setup setup;
  setup.fixedLink =
      AppConfiguration::webHost() + kit::format("/Invite?memberid=%@", MemberSession::memberID());
  setup.content = [text](long target, const std::optional<std::string>& link) {
    auto content = ShareContentTable::forInvitation(target, std::string(kInviteTitle), text, link);
    if (content) {
      content->text = text;
      content->description = text;
    }
    return content;
  };
  setup.copiedToast = kCopiedToast;
  setup.clearsMark = false;
  setup.onShared = kit::weakly(this, [](ViewController& self) {
    if (!MemberSession::isGet()) self.getNewUserReward();
  });
  inviteShare_ = ShareSession::create(std::move(setup));
  // The logo comes asynchronously; the session waits for it (and shares without it when it
  // cannot be had).
  inviteShare_->fetchPicture(SharePicture::address("/images/jokeslogo.png"),
                             SharePictureSource::Download);
  inviteShare_->didClickOnImageIndex(index);
}

void ViewController::getNewUserReward() {
  // The server credits the reward on each request it reads: sent once, so a dropped connection
  // fails the claim (nothing shows, the packet stays to be taken) instead of crediting twice.
  MirthlyRequest("/Info/GetMyReward")
      .setForm({{"key", MirthlyManager::dateString()}})
      .sendWrite([weak = std::weak_ptr<ViewController>(self())](const ApiReply& reply) {
        // A refused reward (already taken, not signed in) must not show money that never
        // arrived, nor mark the packet as taken.
        if (!reply.isSuccess()) return;
        auto& defaults = kit::UserDefaults::standard();
        defaults.setBool(MemberSession::kIsGet, true);
        defaults.synchronize();
        auto screen = weak.lock();
        if (!screen) return;
        screen->removeSmallRedBag();
        screen->signIn().dismissCard();
        screen->signIn().presentCard(PopupViewTypeMoneyCredited,
                                     kit::format("%@元", reply.value("InviteIncome")));
        screen->GetCurrMemberInfo();
      });
}

void ViewController::GetCurrMemberInfo() {
  memberRequests_.add(MirthlyRequest("/Info/GetCurrMemberInfo").send([](const ApiReply& reply) {
    // A refused refresh (signed out on the server) carries no member:
    // keep the figures rather than blank them.
    const kit::Json* member = reply.value("Member");
    if (member && member->is_object()) MemberSession::recordMemberRefresh(reply);
  }));
}

}  // namespace mirthly
