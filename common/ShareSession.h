#pragma once
// One share of one item, from the sheet to the result: opens the share sheet with the six
// ShareTargets, holds the picture bytes, and when the member picks a target builds the link
// (waiting for the share domain when none is stored, and for a picture download still running),
// shrinks the thumbnail, hands the content to the sharing service or copies the link, and on a
// successful result clears a signed-in member's "mark", shows " ^_^ 分享成功 " and tells the
// screen, which counts the share. Failed and cancelled shares do nothing.
//
// The screen keeps the session while it may be used (the sheet holds it only weakly); the
// sharing service's answer keeps it alive until it has run.
//
//   ShareSession::Setup setup;
//   setup.link = [id](const std::string& domain) { return ShareLink::forMember('v', domain, id); };
//   setup.content = [text](long index, const std::optional<std::string>& link) {
//     return ShareContentTable::forItem(ShareItemKind::Video, index, text, link);
//   };
//   setup.onShared = kit::weakly(this, [](Screen& self) { self.countShare(); });
//   share_ = ShareSession::create(std::move(setup));
//   share_->fetchPicture(SharePicture::address(path), SharePictureSource::CacheOrDownload);
//   share_->showInWindow();

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/SharePicture.h"
#include "common/VexActivity.h"
#include "kit/net/ScopedRequest.h"
#include "kit/services/ShareService.h"

namespace mirthly {

class ShareSession : public VexActivityDelegate, public std::enable_shared_from_this<ShareSession> {
 public:
  static constexpr const char* kSharedToast = " ^_^ 分享成功 ";
  static constexpr const char* kLinkCopiedToast = " ^_^ 链接已复制到剪切板 ";

  struct Setup {
    // The link from the stored share domain; nullopt when the item has none. Empty: the share
    // needs no domain and carries `fixedLink`.
    std::function<std::optional<std::string>(const std::string& domain)> link;
    std::optional<std::string> fixedLink;
    // The content for a target index 0 to 4 and the link.
    std::function<std::optional<kit::ShareContent>(long index,
                                                   const std::optional<std::string>& link)>
        content;
    std::string copiedToast = kLinkCopiedToast;
    // A signed-in member's successful share clears "mark" (not for invitations).
    bool clearsMark = true;
    // Runs after each successful share.
    std::function<void()> onShared;
    // Given the picture bytes once a share to a target has shrunk them, so that the screen keeps
    // the shrunk picture for its later sheets.
    std::function<void(const std::string& shrunk)> onPictureShrunk;
  };

  static std::shared_ptr<ShareSession> create(Setup setup);

  // The sheet over every screen (the root controller's view of the window), or inside `view`.
  std::shared_ptr<VexActivity> showInWindow();
  std::shared_ptr<VexActivity> showInView(const std::shared_ptr<kit::View>& view);

  // Starts fetching the share domain now when none is stored, so a target picked later need not
  // wait for it.
  void fetchDomainIfMissing();

  void fetchPicture(const std::string& address, SharePictureSource source);
  void setPictureData(std::optional<std::string> data);
  // The picture bytes as they stand (shrunk in place by the first share to a target).
  const std::optional<std::string>& pictureData() const { return picture_; }

  void didClickOnImageIndex(long index) override;

  explicit ShareSession(Setup setup) : setup_(std::move(setup)) {}

 private:
  bool waiting() const;
  void resume();
  void perform(long index);
  std::optional<std::string> link() const;

  Setup setup_;
  std::optional<std::string> picture_;
  bool pictureLoading_ = false;
  bool domainLoading_ = false;
  std::optional<long> pending_;
  kit::ScopedRequest pictureRequest_;
  kit::ScopedRequest domainRequest_;
};

}  // namespace mirthly
