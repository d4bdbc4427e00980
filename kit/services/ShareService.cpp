/*
 * Runs the share and sign-in service as one process-wide instance whose answers come from
 * configuration values. share() picks the outcome from the installed flags and `share_result`,
 * appends one JSON line per share to the outbox file, and posts the result to the main loop. The
 * connect calls keep only the ids that handleOpenURL later compares with an address's scheme.
 * queryWeChatUser builds its user from `wechat_demo_*` values and sets the authorised flag.
 * resetForTesting, hooked into SharedState on the first call to shared(), clears every kept id and
 * flag.
 */
#include "kit/services/ShareService.h"

#include <nlohmann/json.hpp>

#include "kit/foundation/Dates.h"
#include "kit/foundation/Dispatch.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/SharedState.h"
#include "kit/foundation/Strings.h"
#include "kit/services/Configuration.h"

namespace kit {

namespace {

bool isWeChat(SharePlatform p) {
  return p == SharePlatform::WeChatFriend || p == SharePlatform::WeChatMoments;
}

bool isQQ(SharePlatform p) { return p == SharePlatform::QQFriend || p == SharePlatform::QZone; }

// Only A to Z are folded, so bytes outside ASCII pass through unchanged and no locale is
// consulted.
std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Appends one line; false when the outbox cannot be written.
bool appendToOutbox(const Json& line) {
  // The directory is created on each append so the first share works in a fresh app home; its
  // result is ignored and only appendLine's answer decides the return value.
  const auto path = ShareService::outboxPath();
  files::createDirectories(path.parent_path());
  // Texts come from the network: invalid UTF-8 is replaced rather than thrown on.
  std::string error;
  // Indent -1 dumps compactly with no newlines, so each share stays on one line of the file;
  // ensure_ascii false keeps text as UTF-8 instead of escaping it.
  if (files::appendLine(path, line.dump(-1, ' ', false, Json::error_handler_t::replace), &error))
    return true;
  log::warning("share: " + error);
  return false;
}

}  // namespace

ShareService& ShareService::shared() {
  static ShareService instance;
  // The function-local static runs its initialiser once, on the first call, so the reset hook is
  // registered exactly once however often shared() is called.
  [[maybe_unused]] static const bool registered =
      SharedState::registerReset("ShareService", [] { instance.resetForTesting(); });
  return instance;
}

std::filesystem::path ShareService::outboxPath() {
  // The file sits in the parent of the caches directory: if caches() is <home>/Library/Caches, the
  // outbox is <home>/Library/ShareOutbox.jsonl.
  return paths::caches().parent_path() / "ShareOutbox.jsonl";
}

// These names appear in outbox lines and log messages; the final return only covers a value
// outside the enumeration.
std::string_view ShareService::platformName(SharePlatform platform) {
  switch (platform) {
    case SharePlatform::WeChatFriend:
      return "wechat_friend";
    case SharePlatform::WeChatMoments:
      return "wechat_moments";
    case SharePlatform::SinaWeibo:
      return "sina_weibo";
    case SharePlatform::QQFriend:
      return "qq_friend";
    case SharePlatform::QZone:
      return "qzone";
  }
  return "unknown";
}

std::string_view ShareService::stateName(ShareState state) {
  switch (state) {
    case ShareState::Success:
      return "success";
    case ShareState::Fail:
      return "fail";
    case ShareState::Cancel:
      return "cancel";
  }
  return "unknown";
}

// Only the fact of registration is kept; of the key itself, only whether it was empty reaches the
// log.
void ShareService::registerApp(std::string_view appKey) {
  registered_ = true;
  log::info(appKey.empty() ? "share: registered without an app key" : "share: registered");
}

// QZone and QQ share one id field, so whichever of connectQZone and connectQQ runs last decides
// which tencent scheme handleOpenURL accepts.
void ShareService::connectQZone(std::string_view qqAppId, std::string_view) {
  qqAppId_ = std::string(qqAppId);
  log::info("share: QZone connected");
}

void ShareService::connectQQ(std::string_view qqAppId) {
  qqAppId_ = std::string(qqAppId);
  log::info("share: QQ connected");
}

void ShareService::connectWeChat(std::string_view appId, std::string_view) {
  wechatAppId_ = std::string(appId);
  log::info("share: WeChat connected");
}

void ShareService::connectSinaWeibo(std::string_view appKey, std::string_view, std::string_view) {
  weiboAppKey_ = std::string(appKey);
  log::info("share: Sina Weibo connected");
}

bool ShareService::isWeChatInstalled() const {
  return Configuration::shared().boolValue("wechat_installed");
}

bool ShareService::isQQInstalled() const {
  return Configuration::shared().boolValue("qq_installed");
}

// The checks run in order: the installed flag first, then `wechat_user_result` must be exactly
// "success". A failure leaves wechatAuthorized_ as it was rather than clearing it.
void ShareService::queryWeChatUser(UserCompletion completion) {
  const Configuration& config = Configuration::shared();
  bool success = false;
  std::optional<SocialUser> user;
  std::string error;
  if (!isWeChatInstalled()) {
    error = "WeChat is not installed";
  } else if (config.value("wechat_user_result") != "success") {
    error = "WeChat authorisation refused";
  } else {
    success = true;
    wechatAuthorized_ = true;
    SocialUser u;
    u.uid = config.value("wechat_demo_uid");
    u.nickname = config.value("wechat_demo_nickname");
    u.profileImage = config.value("wechat_demo_icon");
    // The raw record repeats the uid as "openid" and adds "unionid", which only this record
    // carries.
    u.rawData = makeRecord(Json{{"openid", u.uid},
                                {"unionid", config.value("wechat_demo_unionid")},
                                {"nickname", u.nickname},
                                {"headimgurl", u.profileImage}});
    user = std::move(u);
  }
  log::info(success ? "share: WeChat user query answered" : "share: WeChat user query failed");
  // Without a completion the query still takes effect, setting the flag and writing the log, but
  // nothing is posted.
  if (!completion) return;
  // Everything is moved into the posted task, so the completion runs on a later main-loop turn and
  // never inside this call.
  dispatch::main().async([completion = std::move(completion), success, user = std::move(user),
                          error = std::move(error)] { completion(success, user, error); });
}

void ShareService::cancelWeChatAuthorization() { wechatAuthorized_ = false; }

// The missing-app check wins over `share_result`: QZone with qq_installed false and share_result
// "cancel" gives Fail with "QQ is not installed". Sina Weibo has no install check. Any value other
// than "cancel" or "fail", the empty one included, succeeds.
void ShareService::share(const ShareContent& content, SharePlatform platform, bool statusBarTips,
                         std::function<void(const ShareResult&)> completion) {
  // ShareResult starts as Fail, so the failing branches only need to set the error text.
  ShareResult result;
  result.platform = platform;
  const std::string configured = Configuration::shared().value("share_result");
  if (isWeChat(platform) && !isWeChatInstalled()) {
    result.error = "WeChat is not installed";
  } else if (isQQ(platform) && !isQQInstalled()) {
    result.error = "QQ is not installed";
  } else if (configured == "cancel") {
    result.state = ShareState::Cancel;
  } else if (configured == "fail") {
    result.error = "the platform refused the share";
  } else {
    result.state = ShareState::Success;
  }

  Json line = Json::object();
  line["time"] = currentTime();
  line["platform"] = platformName(platform);
  // Absent texts are left out of the line instead of being written as null.
  auto put = [&line](const char* key, const std::optional<std::string>& v) {
    if (v) line[key] = *v;
  };
  put("text", content.text);
  put("defaultText", content.defaultText);
  put("title", content.title);
  put("url", content.url);
  put("description", content.description);
  line["mediaKind"] = content.mediaKind == ShareMediaKind::Video ? "video" : "link_page";
  // Only the image's byte count is written, not the PNG itself.
  if (content.image) line["imageBytes"] = content.image->png.size();
  line["statusBarTips"] = statusBarTips;
  // The recorded result is decided before the write. If the write fails, no line exists and the
  // caller gets Fail with the outbox error, whatever was decided.
  line["result"] = stateName(result.state);
  if (!appendToOutbox(line)) {
    result.state = ShareState::Fail;
    result.error = "the share outbox cannot be written";
  }

  log::info("share: " + std::string(platformName(platform)) + " " +
            std::string(stateName(result.state)) +
            (result.error.empty() ? "" : " (" + result.error + ")"));
  if (!completion) return;
  dispatch::main().async([completion = std::move(completion), result] { completion(result); });
}

// The annotation plays no part in matching.
bool ShareService::handleOpenURL(std::string_view url, std::string_view sourceApplication,
                                 const Json&) {
  return handleOpenURL(url, sourceApplication);
}

bool ShareService::handleOpenURL(std::string_view url, std::string_view) {
  const size_t colon = url.find("://");
  if (colon == std::string_view::npos) return false;
  const std::string scheme = lowerAscii(url.substr(0, colon));
  auto matches = [&scheme](std::string_view prefix, const std::string& id) {
    return !id.empty() && scheme == lowerAscii(std::string(prefix) + id);
  };
  // A WeChat app id already starts with "wx" and is the scheme itself.
  return matches("", wechatAppId_) || matches("tencent", qqAppId_) || matches("wb", weiboAppKey_);
}

void ShareService::resetForTesting() {
  registered_ = false;
  wechatAuthorized_ = false;
  wechatAppId_.clear();
  qqAppId_.clear();
  weiboAppKey_.clear();
}

}  // namespace kit
