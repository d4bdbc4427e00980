// The detail screen's side of signing in: the sign-in flow holds its cards; the screen reports a
// chosen reason and tells the other screens when the member signed in.

#include "account/CardSignIn.h"
#include "common/MemberSession.h"
#include "detail/DetailViewController.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Weakly.h"

namespace mirthly {

CardSignIn& DetailViewController::signIn() {
  if (!signIn_) {
    // "Name" is left alone: the root screen's member refresh brings it.
    signIn_ = CardSignIn::create(self(), {});
    signIn_->onSignedIn = [](CardSignIn::Route) {
      kit::NotificationCenter::defaultCenter().post(MemberSession::kRefreshNotification);
    };
    signIn_->onReportReason = kit::weakly(this, [](DetailViewController& self, std::int64_t index) {
      self.reportWithReportType(std::to_string(index));
    });
  }
  return *signIn_;
}

const std::shared_ptr<PavoPopupViewController>& DetailViewController::card() const {
  static const std::shared_ptr<PavoPopupViewController> none;
  return signIn_ ? signIn_->card() : none;
}

void DetailViewController::showLoginViewController() { signIn().showLogin(); }

}  // namespace mirthly
