/*
 * Validates and stores deployment values against a process-wide registry of typed keys, then hands
 * them out as text or parsed numbers and flags. The registry starts with the service keys and
 * grows through registerKeys, under its own mutex. Every write goes through setLocked, which
 * checks the key's kind and normalizes the value, while values_ holds only what was set, so
 * value() falls back to the registered default. Sources apply in order: applyArguments loads every
 * --config file first and then the flags, so a flag beats the file and a later file beats an
 * earlier one.
 */
#include "kit/services/Configuration.h"

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>

#include "kit/foundation/SharedState.h"
#include "kit/foundation/Strings.h"
#include "kit/net/BodyLimits.h"
#include "kit/net/URLComponents.h"

namespace kit {

namespace {

// Base of the default redirect and avatar addresses below.
constexpr const char* kLocal = "http://127.0.0.1:8080";
// Shared by the Address and Host kinds so both report the same text.
constexpr const char* kNotAnAddress = "expected an http:// or https:// address";

// ASCII only: bytes outside A–Z pass through, so UTF-8 text is left intact.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Case-insensitive through lower(), so "On" and "YES" count; anything else, such as "2" or "",
// gives nullopt.
std::optional<bool> parseBool(std::string_view text) {
  const std::string t = lower(text);
  if (t == "1" || t == "true" || t == "yes" || t == "on") return true;
  if (t == "0" || t == "false" || t == "no" || t == "off") return false;
  return std::nullopt;
}

// Accepts only a whole-string number from 0 to 1e9: "5" gives 5, while "5s" fails the end check
// and "-1" fails the sign test. "nan" fails because every comparison with NaN is false. An
// out-of-range exponent sets errno and is rejected.
std::optional<double> parseNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const std::string s(text);
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s.c_str(), &end);
  if (errno != 0 || end != s.c_str() + s.size() || !(v >= 0) || v > 1e9) return std::nullopt;
  return v;
}

// Digits only, at most 10 of them, so the uint64 sum cannot overflow. "4294967295" passes and
// "4294967296" exceeds the limit; leading zeros count toward the 10, so "00000000001" is refused.
std::optional<std::uint32_t> parseUInt32(std::string_view text) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (v > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

// Tests bytes as unsigned, so UTF-8 bytes of 0x80 and up pass, as in the nickname default. Tab is
// a control character, but it only reaches here inside a value, since trimming removes outer
// blanks.
bool hasControlCharacters(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

// The keys of the services kit/services stands in for, registered with the registry itself so a
// program of kit alone knows them.
std::vector<Configuration::Key> serviceKeys() {
  using K = Configuration::Kind;
  // Defaults are file text and must pass their own kind's check. The byte limits come from the
  // BodyLimits constants as decimal text, so they read back through parseUInt32.
  return {
      {"share_app_key", "", K::Text, true, "sharing service app key"},
      {"wechat_app_id", "wx0000000000000000", K::Text, false, "WeChat app id, also its URL scheme"},
      {"wechat_app_secret", "", K::Text, true, "WeChat app secret"},
      {"qq_app_id", "100000000", K::Text, false, "QQ app id (URL scheme tencent<id>)"},
      {"qq_app_key", "", K::Text, true, "QQ app key"},
      {"weibo_app_key", "1000000000", K::Text, false, "Sina Weibo app key (URL scheme wb<key>)"},
      {"weibo_app_secret", "", K::Text, true, "Sina Weibo app secret"},
      {"weibo_redirect_url", std::string(kLocal) + "/", K::Address, false,
       "Sina Weibo redirect address (a page on the web host)"},

      {"wechat_installed", "true", K::Boolean, false, "whether the WeChat app counts as installed"},
      {"qq_installed", "true", K::Boolean, false, "whether the QQ app counts as installed"},
      {"share_result", "success", K::Choice, false, "result every share reports",
       "success|fail|cancel"},
      {"wechat_user_result", "success", K::Choice, false,
       "result of a WeChat user query (sign-in, binding)", "success|fail"},
      {"wechat_demo_uid", "oMirthlyDemoOpenId0001", K::Text, false,
       "WeChat user id the sign-in stand-in returns"},
      {"wechat_demo_unionid", "oMirthlyDemoUnionId0001", K::Text, false,
       "\"unionid\" in the returned user's raw data"},
      {"wechat_demo_nickname", "演示用户", K::Text, false, "nickname of the returned user"},
      {"wechat_demo_icon", std::string(kLocal) + "/images/avatar.png", K::Text, false,
       "avatar address of the returned user"},

      {"ad_publisher_id", "mirthly-demo", K::Text, false, "ad publisher id (splash and banners)"},
      {"ad_splash_unit", "splash-demo", K::Text, false, "splash ad unit tag"},
      {"ad_banner_unit", "banner-demo", K::Text, false, "banner ad unit tag"},
      {"ad_splash_enabled", "true", K::Boolean, false, "false: the splash ad reports a failure"},
      {"ad_banner_enabled", "true", K::Boolean, false, "false: banner ads report a failure"},
      {"splash_duration", "5", K::Number, false, "seconds from splash shown to dismissed"},

      {"push_access_id", "0", K::UInt32, false, "push service access id (unsigned 32-bit)"},
      {"push_access_key", "", K::Text, true, "push service access key"},
      {"analytics_app_key", "", K::Text, true, "analytics app key"},
      {"analytics_channel", "", K::Text, false, "analytics channel id"},

      {"max_web_page_bytes", std::to_string(BodyLimits::kDefaultWebPageBytes), K::UInt32, false,
       "longest web page taken, in bytes (a longer one fails to load)"},
      {"max_api_answer_bytes", std::to_string(BodyLimits::kDefaultApiAnswerBytes), K::UInt32, false,
       "longest API answer taken, in bytes (a longer one fails the request)"},
      {"max_download_bytes", std::to_string(BodyLimits::kDefaultDownloadBytes), K::UInt32, false,
       "longest picture or other download taken, in bytes"},
  };
}

// The registry: keys never leave it, and a deque keeps each where it is as others arrive.
struct Registry {
  // Guards keys, and only keys; the values of each Configuration sit behind its own mutex_.
  std::mutex mutex;
  // push_back on a deque leaves existing elements in place, so the pointer find() returns stays
  // valid while other keys are added.
  std::deque<Configuration::Key> keys;

  // The service keys go in first, which is why keys() lists them before any registered later.
  Registry() {
    for (Configuration::Key& key : serviceKeys()) keys.push_back(std::move(key));
  }
  // Linear scan by exact name; the caller must hold mutex.
  const Configuration::Key* find(std::string_view name) const {
    for (const Configuration::Key& key : keys) {
      if (key.name == name) return &key;
    }
    return nullptr;
  }
};

// A function-local static, built once on first use, so the service keys exist before any lookup.
Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

// Checks each key against the keys already added, including earlier ones in the same vector, so
// the first of two equal names wins.
void Configuration::registerKeys(const std::vector<Key>& keys) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  for (const Key& key : keys) {
    if (!r.find(key.name)) r.keys.push_back(key);
  }
}

// Returns a copy, so callers can iterate without holding the lock.
std::vector<Configuration::Key> Configuration::keys() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return {r.keys.begin(), r.keys.end()};
}

std::optional<Configuration::Key> Configuration::findKey(std::string_view name) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  if (const Key* key = r.find(name)) return *key;
  return std::nullopt;
}

// Turns every "_" into "-": "max_web_page_bytes" gives "--max-web-page-bytes".
std::string Configuration::flagName(std::string_view key) {
  return "--" + replaceAll(key, "_", "-");
}

Configuration& Configuration::shared() {
  static Configuration instance;
  // The static initializer registers the reset hook exactly once, on the first call.
  [[maybe_unused]] static const bool registered =
      SharedState::registerReset("Configuration", [] { instance.reset(); });
  return instance;
}

Configuration::Configuration() { reset(); }

void Configuration::reset() {
  std::lock_guard lock(mutex_);
  values_.clear();
}

void Configuration::unset(std::string_view key) {
  std::lock_guard lock(mutex_);
  // Erasing means value() falls back to the default; an unknown or unset key is a no-op.
  if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
}

bool Configuration::set(std::string_view key, std::string_view value, std::string* error) {
  std::lock_guard lock(mutex_);
  return setLocked(key, value, error);
}

// The caller must hold mutex_. The registry lookup takes the registry's own mutex, not this one.
// On success error is left untouched, so loadText's empty-string test stays valid.
bool Configuration::setLocked(std::string_view key, std::string_view rawValue, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  const std::optional<Key> known = findKey(key);
  if (!known) return fail("unknown key \"" + std::string(key) + "\"");
  const Key& k = *known;
  std::string value = trim(rawValue);
  // The value is never quoted in an error: it may be a secret.
  if (hasControlCharacters(value)) return fail(k.name + ": control characters are not allowed");
  // Normalizes by kind: Boolean stores "true"/"false" ("YES" becomes "true"), Choice is stored
  // lowercased ("Cancel" becomes "cancel"), Host loses trailing slashes. Address, Number, UInt32
  // and Text are stored as trimmed. A Number keeps its spelling: "5.0" stays "5.0".
  switch (k.kind) {
    case Kind::Address:
      if (!URLComponents::isWebAddress(value)) return fail(k.name + ": " + kNotAnAddress);
      break;
    case Kind::Host:
      if (!URLComponents::isWebAddress(value)) return fail(k.name + ": " + kNotAnAddress);
      // Paths are appended to a host ("/images/x.png"), so a trailing "/" would double.
      while (value.back() == '/') value.pop_back();
      break;
    case Kind::Boolean: {
      auto b = parseBool(value);
      if (!b) return fail(k.name + ": expected true or false");
      value = *b ? "true" : "false";
      break;
    }
    case Kind::Number:
      if (!parseNumber(value)) return fail(k.name + ": expected a number of 0 or more");
      break;
    case Kind::UInt32:
      if (!parseUInt32(value)) return fail(k.name + ": expected an unsigned 32-bit number");
      break;
    case Kind::Choice: {
      value = lower(value);
      bool ok = false;
      // Checks against each "|" piece of the key's choices; the value was already lowercased.
      for (const std::string& c : split(k.choices, "|")) ok = ok || c == value;
      if (!ok) return fail(k.name + ": expected one of " + k.choices);
      break;
    }
    case Kind::Text:
      break;
  }
  // A Text key given an empty value stores "", which then overrides a non-empty default.
  values_.insert_or_assign(k.name, std::move(value));
  return true;
}

// Holds mutex_ for the whole text, so other threads see a file's values all at once.
void Configuration::loadText(std::string_view text, std::vector<std::string>* errors) {
  std::lock_guard lock(mutex_);
  int lineNumber = 0;
  for (const std::string& rawLine : split(text, "\n")) {
    // Counted before any skip, so blank and comment lines still advance and reported numbers match
    // the file.
    ++lineNumber;
    std::string line = rawLine;
    // Strips the CR of CRLF endings, which the binary read in loadFile keeps.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A "#" starts a comment only at the start of a line or after a blank, so values such as
    // addresses with fragments survive.
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
        line.resize(i);
        break;
      }
    }
    const std::string trimmed = trim(line);
    if (trimmed.empty()) continue;
    const size_t eq = trimmed.find('=');
    std::string error;
    if (eq == std::string::npos) {
      error = "expected key = value";
    } else {
      // Only the key is trimmed here; the value is trimmed inside setLocked. "x =" sets x to "".
      setLocked(trim(std::string_view(trimmed).substr(0, eq)),
                std::string_view(trimmed).substr(eq + 1), &error);
    }
    if (!error.empty() && errors)
      errors->push_back("line " + std::to_string(lineNumber) + ": " + error);
  }
}

bool Configuration::loadFile(const std::filesystem::path& file, std::vector<std::string>* errors) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (errors) errors->push_back("cannot read " + file.string());
    return false;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::vector<std::string> local;
  loadText(buffer.str(), &local);
  if (errors) {
    for (const std::string& e : local) errors->push_back(file.filename().string() + " " + e);
  }
  return true;
}

std::vector<std::string> Configuration::applyArguments(const std::vector<std::string>& arguments,
                                                       std::vector<std::string>* errors) {
  // The file first, so flags override it wherever they stand.
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    // A --config with a following argument takes that argument as its file, even when it looks
    // like a flag.
    if (a == "--config" && i + 1 < arguments.size()) {
      loadFile(arguments[i + 1], errors);
    } else if (hasPrefix(a, "--config=")) {
      loadFile(a.substr(9), errors);
    } else if (a == "--config" && errors) {
      errors->push_back("--config: missing file");
    }
  }
  std::vector<std::string> rest;
  // The second pass drops --config and its file, then matches each argument against the flags of
  // every registered key.
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "--config") {
      // Skips the file name; at the end of the list this moves i past the end and the loop stops.
      ++i;
      continue;
    }
    if (hasPrefix(a, "--config=")) continue;
    std::optional<Key> match;
    std::optional<std::string> inlineValue;
    // keys() copies the registry for each argument.
    for (const Key& k : keys()) {
      const std::string flag = flagName(k.name);
      if (a == flag) {
        match = k;
      } else if (hasPrefix(a, flag + "=")) {
        match = k;
        inlineValue = a.substr(flag.size() + 1);
      }
      if (match) break;
    }
    if (!match) {
      rest.push_back(a);
      continue;
    }
    std::string value;
    if (inlineValue) {
      value = *inlineValue;
    } else if (i + 1 < arguments.size()) {
      // A bare flag consumes the next argument whatever it is, so "--api-host --x" sets api_host
      // to "--x".
      value = arguments[++i];
    } else {
      if (errors) errors->push_back(flagName(match->name) + ": missing value");
      continue;
    }
    std::string error;
    if (!set(match->name, value, &error) && errors) errors->push_back(error);
  }
  return rest;
}

// A set value wins, then the registered default, then "". The lock scope ends before the registry
// lookup.
std::string Configuration::value(std::string_view key) const {
  {
    std::lock_guard lock(mutex_);
    if (auto it = values_.find(key); it != values_.end()) return it->second;
  }
  const std::optional<Key> known = findKey(key);
  return known ? known->defaultValue : std::string();
}

bool Configuration::boolValue(std::string_view key) const {
  // Unparsable text reads as false; stored Boolean values are already normalized.
  return parseBool(value(key)).value_or(false);
}

double Configuration::numberValue(std::string_view key) const {
  return parseNumber(value(key)).value_or(0);
}

std::uint32_t Configuration::pushAccessId() const {
  return parseUInt32(value("push_access_id")).value_or(0);
}

void Configuration::applyBodyLimits() const {
  auto bytes = [this](const char* key) -> std::size_t {
    // Text that does not parse as UInt32 is passed to BodyLimits as 0.
    return parseUInt32(value(key)).value_or(0);
  };
  BodyLimits::set(bytes("max_web_page_bytes"), bytes("max_api_answer_bytes"),
                  bytes("max_download_bytes"));
}

std::string Configuration::describe() const {
  std::string out;
  for (const Key& key : keys()) {
    std::string shown = value(key.name);
    // A secret shows "(empty)" whenever its text is empty, whether unset or set to "". Non-secret
    // values are shown as they are, "key = " when empty.
    if (key.secret) shown = shown.empty() ? "(empty)" : "********";
    out += key.name + " = " + shown + "\n";
  }
  return out;
}

}  // namespace kit
