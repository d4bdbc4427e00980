// The detail screen's likes, dislikes, shares, reports, "more" menu and barrage.

#include <nlohmann/json.hpp>
#include "common/ApiReply.h"
#include "common/Count.h"

#include "common/LikeToggle.h"
#include "common/MemberSession.h"
#include "common/MirthlyRequest.h"
#include "common/ScreenMetrics.h"
#include "common/ShareContentTable.h"
#include "common/ShareCount.h"
#include "common/ShareLink.h"
#include "common/StringExtension.h"
#include "detail/DetailViewController.h"
#include "kit/controls/Toast.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/foundation/Weakly.h"
#include "kit/services/PopupPresenter.h"
#include "kit/ui/Screen.h"

namespace mirthly {

// --- Likes ---

void DetailViewController::up() { toggleLike(true); }
void DetailViewController::down() { toggleLike(false); }

void DetailViewController::toggleLike(bool like) {
  // The buttons exist only with a record.
  if (!_messagedict || !header_) return;
  kit::Json& item = *_messagedict;
  LikeToggle::toggle(item, like ? LikeAction::Like : LikeAction::Dislike, shown_->upCountKey,
                     shown_->downCountKey, LikeOrder::OtherMarkFirst);
  header_->actionBar().showLikes(_messagedict, *shown_);

  // Goes out even when the member leaves the screen at once.
  MirthlyRequest(like ? "/Info/Like" : "/Info/Bad")
      .setForm({{"id", _contentId}, {"type", _type}})
      .sendWrite({}, {});
  if (auto delegate = _delegate.lock()) {
    if (like) {
      delegate->didUp(_index);
    } else {
      delegate->didDown(_index);
    }
  }
}

// --- Share ---

void DetailViewController::share() {
  if (!_messagedict) return;
  // An item of no known kind has no link and no share content.
  if (!kind_) return;
  const std::string itemId = kit::describe(_messagedict, kind_->idKey);
  const std::string title = kit::describe(_messagedict, kind_->textKey);
  std::optional<std::string> description;
  if (kind_->is(ContentKind::Article)) {
    description = getText(kit::describe(_messagedict, "Arti_Content"));
  }

  ShareSession::Setup setup;
  setup.link = [letter = kind_->shareLetter,
                itemId](const std::string& domain) -> std::optional<std::string> {
    return ShareLink::forMember(letter, domain, itemId);
  };
  setup.content = [kind = kind_->id, title, description](long index,
                                                         const std::optional<std::string>& link) {
    return ShareContentTable::forDetail(kind, index, title, description, link);
  };
  // The shrunk thumbnail stays for later shares.
  setup.onPictureShrunk = kit::weakly(
      this,
      [](DetailViewController& self, const std::string& shrunk) { self._shareImageData = shrunk; });
  share_ = ShareSession::create(std::move(setup));
  share_->setPictureData(_shareImageData);
  share_->showInWindow();
  // Counted as the sheet opens, whatever the member then picks (cancel included).
  ShareCount::send(_contentId, _type,
                   kit::weakly(this, [](DetailViewController& self) { self.shareCounted(); }));
  share_->fetchDomainIfMissing();
}

void DetailViewController::didShare() { share(); }

void DetailViewController::shareCounted() {
  if (!header_ || header_->actionBar().isShared() || !_messagedict) return;
  // The record keeps the server's count: the buttons show one more.
  const std::string count = std::to_string(Count::stepped(_messagedict, shown_->shareCountKey, +1));
  header_->actionBar().markShared(count);
  inputBar_->countLab()->setText(count);
  if (auto delegate = _delegate.lock()) delegate->didShare(_index);
}

// --- Reports ---

void DetailViewController::showReportMenu() {
  reportId = _contentId;
  if (!MemberSession::isLoggedIn()) {
    showLoginViewController();
    return;
  }
  signIn().presentCard(PopupViewTypeReport);
}

void DetailViewController::reportWithReportType(const std::string& rid) {
  // The toasts need no view of this screen: they show also after the member has left it.
  MirthlyRequest("/Info/Report")
      .setForm({{"id", reportId}, {"type", _type}, {"rid", rid}})
      .sendWrite([](const ApiReply& reply) { kit::Toast::show(kWarningImage, reply.info()); },
                 [](const kit::HttpError&) { kit::Toast::show(kWarningImage, kReportFailed); });
}

// --- "More" menu and barrage ---

void DetailViewController::more() {
  ZoltMenu::create({"弹幕", "分享"}, {"barrage-shut", "share-money"},
                   std::weak_ptr<ZoltMenuDelegate>(self()))
      ->showInWindow(view());
}

void DetailViewController::barrageOpenOrShut(bool open) {
  if (open) {
    showBarrageView();
    return;
  }
  if (barrageView_) barrageView_->stop();
  barrageView_.reset();
}

void DetailViewController::showBarrageView() {
  // Never two at once.
  if (barrageView_) barrageView_->stop();
  const kit::Rect screen = kit::Screen::main().bounds();
  barrageView_ =
      KeelBarrageView::create({0, 0, screen.width(), screen.height() - ScreenMetrics::kBarsHeight});
  barrageView_->setTag(kBarrage);
  barrageView_->setUserInteractionEnabled(false);
  view()->addSubview(barrageView_);
  barrageView_->setDataArray(_commentArray);
  barrageView_->start();
}

}  // namespace mirthly
