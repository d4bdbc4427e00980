#pragma once
// The social sharing and sign-in service. No social app exists on this machine, so the service
// is an honest stand-in: a share is appended as one JSON line to Library/ShareOutbox.jsonl (the
// trace a person can read) and its result comes from the configuration (`share_result`); the
// WeChat user query answers with the configured demo identity (`wechat_demo_*`) or fails
// (`wechat_user_result`); "installed" answers come from `wechat_installed` / `qq_installed`.
// Every result arrives later on the main loop, as the real service's do.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kit/foundation/Values.h"
#include "kit/services/ShareContent.h"
#include "kit/services/SharePlatform.h"
#include "kit/services/ShareResult.h"
#include "kit/services/SocialUser.h"

namespace kit {

class ShareService {
 public:
  static ShareService& shared();

  // Registration at start-up. The stand-in keeps the ids to recognise the platforms' callback
  // addresses; keys and secrets are accepted but neither kept nor logged.
  void registerApp(std::string_view appKey);
  void connectQZone(std::string_view qqAppId, std::string_view qqAppKey);
  void connectQQ(std::string_view qqAppId);
  void connectWeChat(std::string_view appId, std::string_view appSecret);
  void connectSinaWeibo(std::string_view appKey, std::string_view appSecret,
                        std::string_view redirectUrl);
  bool isRegistered() const { return registered_; }

  bool isWeChatInstalled() const;
  bool isQQInstalled() const;

  // Asks WeChat who the member is. `completion(success, user, error)` runs on the main loop; on
  // success `user` holds the configured demo identity.
  using UserCompletion = std::function<void(bool success, const std::optional<SocialUser>& user,
                                            const std::string& error)>;
  void queryWeChatUser(UserCompletion completion);
  // Forgets the WeChat authorisation, so the next query asks WeChat again.
  void cancelWeChatAuthorization();
  bool isWeChatAuthorized() const { return wechatAuthorized_; }

  // Hands `content` to `platform`. `statusBarTips`: the service shows its own status-bar notice
  // of the result. `completion` runs on the main loop.
  void share(const ShareContent& content, SharePlatform platform, bool statusBarTips,
             std::function<void(const ShareResult&)> completion);

  // The return path of the social apps: true when `url` is one of the registered platforms'
  // callback addresses (<WeChat app id>://, tencent<QQ id>://, wb<Weibo key>://).
  bool handleOpenURL(std::string_view url, std::string_view sourceApplication = {});
  bool handleOpenURL(std::string_view url, std::string_view sourceApplication,
                     const Json& annotation);

  // Library/ShareOutbox.jsonl of the current app home.
  static std::filesystem::path outboxPath();
  static std::string_view platformName(SharePlatform platform);
  static std::string_view stateName(ShareState state);

  // Forgets registration and authorisation (tests).
  void resetForTesting();

 private:
  ShareService() = default;
  bool registered_ = false;
  bool wechatAuthorized_ = false;
  std::string wechatAppId_;
  std::string qqAppId_;
  std::string weiboAppKey_;
};

}  // namespace kit
