#include "common/MirthlyManager.h"

#include <sys/utsname.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <random>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/AppConfiguration.h"
#include "kit/foundation/Bundle.h"
#include "kit/foundation/Dates.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/Format.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/SharedState.h"
#include "kit/foundation/Strings.h"
#include "kit/foundation/Values.h"
#include "kit/services/Configuration.h"

namespace mirthly {

namespace {

constexpr std::string_view kUserAgentFormat =
    "Mozilla/5.0 (iPhone; CPU iPhone OS 8_3 like Mac OS X) AppleWebKit/600.1.4 (KHTML, like "
    "Gecko) Mobile/12F69  "
    "client-mtly-ios;{TerminalType:%@};{TerminalID:%@};{SpreadID:%@};{Version:%@};{weixin:%@};";

// The terminal id file in the app home; not in user defaults, which hold the member's state only.
constexpr std::string_view kTerminalIdFile = "advertising-identifier";

std::mutex& stateMutex() {
  static std::mutex mutex;
  return mutex;
}
std::optional<std::string>& machineOverride() {
  static std::optional<std::string> machine;
  return machine;
}

// The terminal id as last read, with the state of the file it was read from. Every request asks
// for the id; one stat tells whether the file is still the one read, so it is read again only
// after something changed or replaced it.
struct KnownTerminalId {
  std::string home;  // the app home it was read under: the file's place follows from it
  std::string file;
  kit::files::FileState state;
  std::string id;
};
KnownTerminalId& knownTerminalId() {
  static KnownTerminalId known;
  return known;
}

// The spread id as last read from the bundle's top-level "sourceid.dat" (the one that wins over
// any deeper copy), with that file's state: read again only after it changed.
struct KnownSpreadId {
  std::string file;
  kit::files::FileState state;
  std::string id;
};
KnownSpreadId& knownSpreadId() {
  static KnownSpreadId known;
  return known;
}

// The last user agent with the parts it was made from: every request asks for it, and its parts
// nearly never change.
struct KnownUserAgent {
  std::string model, terminalId, spreadId, version, weixin;
  std::string userAgent;
};
KnownUserAgent& knownUserAgent() {
  static KnownUserAgent known;
  return known;
}

// The machine name cannot change while the process runs.
const std::string& unameMachine() {
  static const std::string machine = [] {
    utsname info{};
    return uname(&info) == 0 ? std::string(info.machine) : std::string();
  }();
  return machine;
}

// The real machine name, as in a new process (the API host lives in the configuration, which
// has its own reset).
[[maybe_unused]] const bool registered = kit::SharedState::registerReset("MirthlyManager", [] {
  std::lock_guard lock(stateMutex());
  machineOverride().reset();
  knownTerminalId() = {};
  knownSpreadId() = {};
  knownUserAgent() = {};
});

// Upper-case 8-4-4-4-12 hexadecimal.
bool isUpperUuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

std::string makeUuid() {
  std::random_device device;
  std::uniform_int_distribution<int> nibble(0, 15);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (int i = 0; i < 32; ++i) {
    int value = nibble(device);
    if (i == 12) value = 4;                  // version 4 (random)
    if (i == 16) value = 8 | (value & 0x3);  // RFC 4122 variant
    if (i == 8 || i == 12 || i == 16 || i == 20) out += '-';
    out += kHex[value];
  }
  return out;
}

}  // namespace

std::string MirthlyManager::userAgentWith(std::string_view model, std::string_view terminalId,
                                          std::string_view spreadId, std::string_view version,
                                          std::string_view weixin) {
  return kit::format(kUserAgentFormat, model, terminalId, spreadId, version, weixin);
}

std::string MirthlyManager::setUserAgent() {
  KnownUserAgent parts{deviceString(), getUUID(), GetSpreadID(), getVersion(), checkStart(), {}};
  std::lock_guard lock(stateMutex());
  KnownUserAgent& known = knownUserAgent();
  if (known.userAgent.empty() || known.model != parts.model ||
      known.terminalId != parts.terminalId || known.spreadId != parts.spreadId ||
      known.version != parts.version || known.weixin != parts.weixin) {
    parts.userAgent =
        userAgentWith(parts.model, parts.terminalId, parts.spreadId, parts.version, parts.weixin);
    known = std::move(parts);
  }
  return known.userAgent;
}

std::string MirthlyManager::dateString() {
  static const kit::DateFormatter formatter("yyyy-MM-dd-hh-mm-ss");
  const std::vector<std::string> parts =
      kit::split(formatter.stringFromDate(kit::currentTime()), "-");
  std::int64_t product = 1;
  for (size_t i = 0; i < 3; ++i) {
    const kit::Json piece = i < parts.size() ? kit::Json(parts[i]) : kit::Json();
    product *= kit::intValue(&piece);
  }
  return kit::format("%d", static_cast<std::int32_t>(product));
}

std::string MirthlyManager::deviceModelName(std::string_view machine) {
  struct Row {
    std::string_view machine;
    std::string_view model;
  };
  static constexpr Row kModels[] = {
      {"iPhone3,1", "iPhone 4"},  {"iPhone3,2", "Verizon iPhone 4"}, {"iPhone4,1", "iPhone 4S"},
      {"iPhone5,2", "iPhone 5"},  {"iPhone5,3", "iPhone 5C"},        {"iPhone5,4", "iPhone 5C"},
      {"iPhone6,2", "iPhone 5S"}, {"iPhone7,2", "iPhone 6"},         {"iPhone7,1", "iPhone 6Plus"},
      {"iPhone8,1", "iPhone 6S"}, {"iPhone8,2", "iPhone 6SPlus"},    {"i386", "Simulator"},
      {"x86_64", "Simulator"},
  };
  for (const Row& row : kModels) {
    if (row.machine == machine) return std::string(row.model);
  }
  return std::string(machine);
}

std::string MirthlyManager::deviceString() {
  {
    std::lock_guard lock(stateMutex());
    if (machineOverride()) return deviceModelName(*machineOverride());
  }
  return deviceModelName(unameMachine());
}

std::string MirthlyManager::getUUID() {
  std::lock_guard lock(stateMutex());
  KnownTerminalId& known = knownTerminalId();
  // Under the same home the file is where it was: one stat, without making sure of its folder
  // (a system call per request).
  const std::string home = kit::paths::home().native();
  if (!known.id.empty() && known.home == home && kit::files::stateOf(known.file) == known.state) {
    return known.id;
  }
  const auto file = kit::paths::preferences() / kTerminalIdFile;
  if (const auto before = kit::files::stateOf(file)) {
    if (auto stored = kit::files::readBytes(file)) {
      std::string id = kit::trim(*stored);
      if (isUpperUuid(id)) {
        // Remembered only when nothing wrote the file while it was read.
        const bool unchanged = kit::files::stateOf(file) == before && kit::files::settled(*before);
        known = unchanged ? KnownTerminalId{home, file.native(), *before, id} : KnownTerminalId{};
        return id;
      }
    }
  }
  known = {};
  std::string id = makeUuid();
  kit::files::writeAtomically(
      file, id, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  return id;
}

std::string MirthlyManager::GetSpreadID() {
  std::lock_guard lock(stateMutex());
  const auto direct = kit::Bundle::main().root() / "sourceid.dat";
  KnownSpreadId& known = knownSpreadId();
  const auto before = kit::files::stateOf(direct);
  if (before && known.file == direct.native() && known.state == *before) return known.id;
  // A bundle that is not there has no resources anywhere (its folder is not searched).
  if (!before && !kit::files::isDirectory(kit::Bundle::main().root())) return "225";
  auto text = kit::Bundle::main().textResource("sourceid", "dat");
  std::string id = text ? kit::replaceAll(*text, "\n", "") : "225";
  // Remembered only when the top-level file was the one read and nothing wrote it meanwhile.
  const bool unchanged =
      before && kit::files::stateOf(direct) == before && kit::files::settled(*before);
  known = unchanged ? KnownSpreadId{direct.native(), *before, id} : KnownSpreadId{};
  return id;
}

std::string MirthlyManager::getVersion() {
  return kit::Bundle::main().infoValue("CFBundleShortVersionString");
}

std::string MirthlyManager::checkStart() { return "0"; }

std::string MirthlyManager::imageName() {
  static const kit::DateFormatter formatter("yyyyMMddhhmmss");
  return formatter.stringFromDate(kit::currentTime());
}

std::string MirthlyManager::apiHost() { return AppConfiguration::apiHost(); }

bool MirthlyManager::setApiHost(std::string_view baseAddress) {
  AppConfiguration::registerKeys();
  if (baseAddress.empty()) {
    kit::Configuration::shared().unset("api_host");
    return true;
  }
  return kit::Configuration::shared().set("api_host", baseAddress);
}

void MirthlyManager::setMachineNameForTesting(std::optional<std::string> machineName) {
  std::lock_guard lock(stateMutex());
  machineOverride() = std::move(machineName);
}

}  // namespace mirthly
