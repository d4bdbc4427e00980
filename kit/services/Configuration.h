#pragma once
// Deployment values, a registry of keys: kit/services registers the keys and ids of the sharing,
// ad, push and analytics services and the switches of their local stand-ins; the app registers
// its own (server addresses and the like) before it reads its flags. Values come from a
// configuration file (lines of `key = value`, `#` starts a comment) and from command-line flags
// (`--api-host URL` or `--api-host=URL` for the key `api_host`), flags winning over the file. A
// key that is not given keeps its default; nothing here is a built-in secret (secret keys
// default to empty).
//
// Secrets never reach the log: describe() masks them, and errors name the key, never the value.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

class Configuration {
 public:
  // Host: an http(s) base address, trailing "/" dropped; Address: an http(s) address as written.
  enum class Kind { Text, Host, Address, Boolean, Number, UInt32, Choice };

  struct Key {
    std::string name;          // "api_host"
    std::string defaultValue;  // as it would be written in the file
    Kind kind;
    bool secret;
    std::string help;          // one line for mirthly.conf.example and --help
    std::string choices = {};  // Choice kind: "success|fail|cancel"
  };

  // The process-wide configuration every part of the app reads.
  static Configuration& shared();
  // Adds keys to the registry (every Configuration knows them at once); a name already there
  // keeps its first registration, so registering twice changes nothing.
  static void registerKeys(const std::vector<Key>& keys);
  // Every registered key: the services' first, then the others in the order they came.
  static std::vector<Key> keys();
  static std::optional<Key> findKey(std::string_view name);
  // "--api-host" for "api_host".
  static std::string flagName(std::string_view key);

  Configuration();

  // Every key back to its default (the registry stays).
  void reset();
  // Reads `key = value` lines. Unknown keys and bad values are reported in `errors` (one line
  // each, naming the line and the key) and skipped; the other lines still apply. False when
  // the file cannot be read.
  bool loadFile(const std::filesystem::path& file, std::vector<std::string>* errors = nullptr);
  void loadText(std::string_view text, std::vector<std::string>* errors = nullptr);
  // Applies `--config FILE` first (when present), then every `--<key> VALUE` / `--<key>=VALUE`
  // flag. Returns the arguments it did not take, in order, for the caller's own flags.
  std::vector<std::string> applyArguments(const std::vector<std::string>& arguments,
                                          std::vector<std::string>* errors = nullptr);
  // Sets one value; false (and nothing changed) for an unknown key or a value of the wrong kind.
  bool set(std::string_view key, std::string_view value, std::string* error = nullptr);
  // Puts one key back to its default.
  void unset(std::string_view key);

  // The raw text of a key ("" for an unknown one).
  std::string value(std::string_view key) const;
  bool boolValue(std::string_view key) const;
  double numberValue(std::string_view key) const;

  // One "key = value" line per key, secrets shown as "********" (or "(empty)" when unset).
  std::string describe() const;

  std::string shareAppKey() const { return value("share_app_key"); }
  std::string wechatAppId() const { return value("wechat_app_id"); }
  std::string wechatAppSecret() const { return value("wechat_app_secret"); }
  std::string qqAppId() const { return value("qq_app_id"); }
  std::string qqAppKey() const { return value("qq_app_key"); }
  std::string weiboAppKey() const { return value("weibo_app_key"); }
  std::string weiboAppSecret() const { return value("weibo_app_secret"); }
  std::string weiboRedirectUrl() const { return value("weibo_redirect_url"); }

  std::string adPublisherId() const { return value("ad_publisher_id"); }
  std::string adSplashUnit() const { return value("ad_splash_unit"); }
  std::string adBannerUnit() const { return value("ad_banner_unit"); }

  std::uint32_t pushAccessId() const;
  std::string pushAccessKey() const { return value("push_access_key"); }
  std::string analyticsAppKey() const { return value("analytics_app_key"); }
  std::string analyticsChannel() const { return value("analytics_channel"); }

  // Hands the body limits (max_web_page_bytes and the others) to the transport (BodyLimits).
  void applyBodyLimits() const;

 private:
  bool setLocked(std::string_view key, std::string_view value, std::string* error);
  mutable std::mutex mutex_;
  // The values set so far; a key not in here has its default.
  std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace kit
