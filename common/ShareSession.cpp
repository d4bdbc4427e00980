/*
 * Drives one share from the sheet to the result. A picked index is parked in pending_. resume()
 * performs it only once neither the domain fetch nor a picture download is running, and each of
 * those completions clears its flag and calls resume(). perform() builds the link, then copies it
 * or builds the content, shrinks an oversized picture and hands it to the sharing service.
 */
#include "common/ShareSession.h"

#include "common/MemberSession.h"
#include "common/ShareDomain.h"
#include "common/ShareTarget.h"
#include "common/ShareThumbnail.h"
#include "kit/controls/Toast.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/foundation/Weakly.h"
#include "kit/ui/Pasteboard.h"

namespace mirthly {

std::shared_ptr<ShareSession> ShareSession::create(Setup setup) {
  return std::make_shared<ShareSession>(std::move(setup));
}

// Both show methods pass the session weakly as the sheet's delegate; a null sheet from create is
// returned as it is.
std::shared_ptr<VexActivity> ShareSession::showInWindow() {
  auto sheet =
      VexActivity::create(ShareTarget::kSheetTitle, weak_from_this(), {}, ShareTarget::kCancelTitle,
                          ShareTarget::titles(), ShareTarget::images());
  if (sheet) sheet->showInWindow();
  return sheet;
}

std::shared_ptr<VexActivity> ShareSession::showInView(const std::shared_ptr<kit::View>& view) {
  auto sheet =
      VexActivity::create(ShareTarget::kSheetTitle, weak_from_this(), {}, ShareTarget::kCancelTitle,
                          ShareTarget::titles(), ShareTarget::images());
  if (sheet) sheet->showInView(view);
  return sheet;
}

void ShareSession::fetchDomainIfMissing() {
  // Returns early for a fixed-link share, for a fetch already running or when a domain is stored,
  // so at most one domain request is in flight.
  if (!setup_.link || domainLoading_ || ShareDomain::stored()) return;
  domainLoading_ = true;
  domainRequest_ = ShareDomain::fetch(kit::weakly(this, [](ShareSession& self) {
    // The flag is cleared before resume(), which would otherwise still see waiting() and keep the
    // pick parked.
    self.domainLoading_ = false;
    self.resume();
  }));
}

void ShareSession::fetchPicture(const std::string& address, SharePictureSource source) {
  // Set before the call because a cache hit completes inside it; setting it afterwards would leave
  // the flag stuck true and every pick parked.
  pictureLoading_ = true;
  pictureRequest_ = SharePicture::fetch(
      address, source, kit::weakly(this, [](ShareSession& self, std::optional<std::string> bytes) {
        self.picture_ = std::move(bytes);
        self.pictureLoading_ = false;
        self.resume();
      }));
}

void ShareSession::setPictureData(std::optional<std::string> data) {
  // Dropping the handle and clearing the flag makes the given bytes the picture, whatever a
  // running download would have delivered.
  pictureRequest_ = {};
  pictureLoading_ = false;
  picture_ = std::move(data);
}

bool ShareSession::waiting() const { return pictureLoading_ || domainLoading_; }

void ShareSession::resume() {
  // The pick is cleared before perform, so a later resume cannot run it twice.
  if (!pending_ || waiting()) return;
  const long index = *pending_;
  pending_.reset();
  perform(index);
}

void ShareSession::didClickOnImageIndex(long index) {
  // Only indexes 0 to 5 are acted on; anything else is ignored.
  if (!ShareTarget::platform(index) && index != ShareTarget::kCopyLink) return;
  // A link without its host would be a broken link: fetch the domain first.
  fetchDomainIfMissing();
  // A new pick replaces any parked one; resume() runs it at once when nothing is loading.
  pending_ = index;
  resume();
}

std::optional<std::string> ShareSession::link() const {
  // Without a link builder no domain is consulted, and fixedLink is returned as it is, possibly
  // nullopt.
  if (!setup_.link) return setup_.fixedLink;
  const std::optional<std::string> domain = ShareDomain::stored();
  // A missing domain yields no link rather than one without a host.
  if (!domain) return std::nullopt;
  return setup_.link(*domain);
}

void ShareSession::perform(long index) {
  const std::optional<std::string> address = link();
  if (index == ShareTarget::kCopyLink) {
    // Nothing to copy when the item has no link (or no domain could be had).
    if (!address) return;
    kit::Pasteboard::general().setString(*address);
    kit::Toast::show("", setup_.copiedToast);
    return;
  }
  const std::optional<kit::SharePlatform> platform = ShareTarget::platform(index);
  if (!platform || !setup_.content) return;
  std::optional<kit::ShareContent> content = setup_.content(index, address);
  if (!content) return;
  // The picture is shrunk in place in picture_, so later shares in this session reuse the smaller
  // bytes.
  if (picture_ && picture_->size() > ShareThumbnail::kMaxBytes) {
    ShareThumbnail::shrink(*picture_);
    if (setup_.onPictureShrunk) setup_.onPictureShrunk(*picture_);
  }
  content->image = ShareThumbnail::attachment(picture_);
  kit::ShareService::shared().share(*content, *platform, /*statusBarTips=*/true,
                                    [self = shared_from_this()](const kit::ShareResult& result) {
                                      if (result.state != kit::ShareState::Success) return;
                                      kit::UserDefaults& defaults = kit::UserDefaults::standard();
                                      // The mark is written only when it is set, so defaults
                                      // change only when there is something to clear.
                                      if (self->setup_.clearsMark && MemberSession::isLoggedIn() &&
                                          defaults.boolForKey(MemberSession::kMark)) {
                                        defaults.setBool(MemberSession::kMark, false);
                                        defaults.synchronize();
                                      }
                                      kit::Toast::show("", kSharedToast);
                                      if (self->setup_.onShared) self->setup_.onShared();
                                    });
}

}  // namespace mirthly
