// The detail screen's likes, dislikes, shares, reports, "more" menu and barrage.

#include "common/ApiReply.h"
#include <nlohmann/json.hpp>

#include "common/MemberSession.h"
#include "common/MirthlyRequest.h"
#include "common/ShareContentTable.h"
#include "common/ShareCount.h"
#include "common/ShareLink.h"
#include "common/StringExtension.h"
#include "detail/DetailContent.h"
#include "detail/DetailViewController.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/foundation/Weakly.h"
#include "kit/services/PopupPresenter.h"
#include "kit/services/Toast.h"
#include "kit/ui/Screen.h"

namespace mirthly {

// --- Likes ---

void DetailViewController::up() { toggleLike(true); }
void DetailViewController::down() { toggleLike(false); }

void DetailViewController::toggleLike(bool like) {
  // The buttons exist only with a record.
  if (!_messagedict || !_likeBtn || !_disLikeBtn) return;
  kit::Json& item = *_messagedict;
  const std::string prefix = DetailContent::keyPrefix(_type);
  struct Side {
    kit::Button& button;
    std::string countKey;
    const char* flagKey;
  };
  Side mine{like ? *_likeBtn : *_disLikeBtn, prefix + (like ? "UpCount" : "DownCount"),
            like ? "propIsUp" : "propIsDown"};
  Side other{like ? *_disLikeBtn : *_likeBtn, prefix + (like ? "DownCount" : "UpCount"),
             like ? "propIsDown" : "propIsUp"};
  // A count never shows below 0, even when the server's flags and counts disagree.
  auto change = [&item](const Side& side, int by) {
    const int count = std::max(0, kit::intValue(kit::lookup(item, side.countKey)) + by);
    item[side.countKey] = count;
    side.button.setTitle(std::to_string(count), kit::ControlStateNormal);
  };
  if (other.button.isSelected()) {
    change(other, -1);
    item[other.flagKey] = 0;
    other.button.setSelected(false);
  }
  const bool wasOn = mine.button.isSelected();
  change(mine, wasOn ? -1 : 1);
  item[mine.flagKey] = wasOn ? 0 : 1;
  mine.button.setSelected(!wasOn);

  requests_.add(MirthlyRequest(like ? "/Info/Like" : "/Info/Bad")
                    .setForm({{"id", _contentId}, {"type", _type}})
                    .send({}, {}));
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
  const auto kind = ShareContentTable::kindForType(_type);
  const auto letter = ShareLink::letterForType(_type);
  if (!kind || !letter) return;
  const std::string itemId = kit::describe(_messagedict, DetailContent::keyPrefix(_type) + "ID");
  const std::string title = kit::describe(_messagedict, DetailContent::textKey(_type));
  std::optional<std::string> description;
  if (_type == "4") description = getText(kit::describe(_messagedict, "Arti_Content"));

  ShareSession::Setup setup;
  setup.link = [letter = *letter, itemId](const std::string& domain) -> std::optional<std::string> {
    return ShareLink::forMember(letter, domain, itemId);
  };
  setup.content = [kind = *kind, title, description](long index, const std::optional<std::string>& link) {
    return ShareContentTable::forDetail(kind, index, title, description, link);
  };
  setup.onShared = kit::weakly(this, [](DetailViewController& self) {
    self.requests_.add(ShareCount::send(self._contentId, self._type,
                                        kit::weakly(&self, [](DetailViewController& screen) {
                                          screen.shareCounted();
                                        })));
  });
  share_ = ShareSession::create(std::move(setup));
  share_->setPictureData(_shareImageData);
  share_->showInWindow();
  share_->fetchDomainIfMissing();
}

void DetailViewController::didShare() { share(); }

void DetailViewController::shareCounted() {
  if (!_shareBtn || _shareBtn->isSelected() || !_messagedict) return;
  const std::string key = DetailContent::keyPrefix(_type) + "ShareCount";
  const int count = kit::intValue(_messagedict, key) + 1;
  // The record follows, so the photo viewer shows the same count as the buttons.
  (*_messagedict)[key] = count;
  (*_messagedict)["propIsShare"] = 1;
  _shareBtn->setSelected(true);
  _shareBtn->setTitle(std::to_string(count), kit::ControlStateNormal);
  inputBar_->countLab()->setText(std::to_string(count));
  if (auto delegate = _delegate.lock()) delegate->didShare(_index);
}

// --- Reports ---

void DetailViewController::showReportMenu() {
  reportId = _contentId;
  if (!MemberSession::isLoggedIn()) {
    showLoginViewController();
    return;
  }
  presentCard(PopupViewTypeReport);
}

void DetailViewController::reportWithReportType(const std::string& rid) {
  requests_.add(MirthlyRequest("/Info/Report")
                    .setForm({{"id", reportId}, {"type", _type}, {"rid", rid}})
                    .send([](const ApiReply& reply) { kit::Toast::show(kWarningImage, reply.info()); },
                          [](const kit::HttpError&) { kit::Toast::show(kWarningImage, kReportFailed); }));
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
  barrageView_ = KeelBarrageView::create({0, 0, screen.width(), screen.height() - 64});
  barrageView_->setUserInteractionEnabled(false);
  view()->addSubview(barrageView_);
  barrageView_->setDataArray(_commentArray);
  barrageView_->start();
}

}  // namespace mirthly
