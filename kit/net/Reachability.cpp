/*
 * Reports internet reachability from the system routing tables, unless a process-wide simulated
 * status overrides the probe. Each monitor keeps the status it last saw. A started monitor has a
 * repeating timer that calls check(), which posts the change notification only when the status
 * differs. Started monitors are also listed as weak pointers in a shared registry, so that
 * setSimulatedStatus can make all of them check at once on the main run loop. The simulation and
 * the registry share one mutex.
 */
#include "kit/net/Reachability.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/SharedState.h"
#include "kit/foundation/Timer.h"
#include "kit/foundation/Weakly.h"
#include "kit/net/AsciiCase.h"

namespace kit {

namespace {

std::mutex& stateMutex() {
  static std::mutex mutex;
  return mutex;
}
std::optional<Reachability::NetworkStatus>& simulated() {
  static std::optional<Reachability::NetworkStatus> status;
  return status;
}
std::vector<std::weak_ptr<Reachability>>& started() {
  static std::vector<std::weak_ptr<Reachability>> monitors;
  return monitors;
}

// No simulation and no started monitor, as in a new process.
[[maybe_unused]] const bool registered = SharedState::registerReset("Reachability", [] {
  std::lock_guard lock(stateMutex());
  simulated().reset();
  started().clear();
});

// True when a routing table lists an "up" route on an interface other than loopback.
bool hasRoute(const char* file, size_t ifaceField, size_t flagsField, int flagsBase) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::vector<std::string> parts;
    for (std::string f; fields >> f;) parts.push_back(f);
    // Lines with too few fields for both columns, such as blank ones, are skipped.
    if (parts.size() <= std::max(ifaceField, flagsField)) continue;
    // "Iface" marks the header line of /proc/net/route, and loopback routes do not count as a
    // connection.
    if (parts[ifaceField] == "lo" || parts[ifaceField] == "Iface") continue;
    try {
      // Both callers pass base 16. An unparsable field throws, and that line is skipped.
      const unsigned long flags = std::stoul(parts[flagsField], nullptr, flagsBase);
      if (flags & 0x1UL) return true;  // RTF_UP
    } catch (...) {
      continue;
    }
  }
  return false;
}

}  // namespace

std::shared_ptr<Reachability> Reachability::reachabilityForInternetConnection() {
  std::shared_ptr<Reachability> monitor(new Reachability());
  // Reading the status at creation gives lastStatus_ a real value before any notifier runs.
  monitor->lastStatus_ = monitor->currentReachabilityStatus();
  return monitor;
}

Reachability::~Reachability() = default;

Reachability::NetworkStatus Reachability::probeSystemStatus() {
  // In /proc/net/route the interface is field 0 and the flags field 3; in /proc/net/ipv6_route
  // they are fields 9 and 8. Any up route counts as Wi-Fi, because cellular is never detected
  // here.
  if (hasRoute("/proc/net/route", 0, 3, 16) || hasRoute("/proc/net/ipv6_route", 9, 8, 16)) {
    return NetworkStatus::ReachableViaWiFi;
  }
  return NetworkStatus::NotReachable;
}

Reachability::NetworkStatus Reachability::currentReachabilityStatus() const {
  {
    std::lock_guard lock(stateMutex());
    if (simulated()) return *simulated();
  }
  return probeSystemStatus();
}

bool Reachability::startNotifier() {
  // A second start keeps the single timer and adds no second registry entry.
  if (timer_) return true;
  lastStatus_ = currentReachabilityStatus();
  timer_ = Timer::scheduledTimer(kPollInterval, true,
                                 weakly(this, [](Reachability& self) { self.check(); }));
  // weak_from_this needs shared ownership, which the private constructor and
  // reachabilityForInternetConnection ensure.
  std::weak_ptr<Reachability> weak = weak_from_this();
  std::lock_guard lock(stateMutex());
  started().push_back(weak);
  return true;
}

void Reachability::stopNotifier() {
  timer_.reset();
  std::lock_guard lock(stateMutex());
  // The same pass also drops entries of monitors already destroyed.
  std::erase_if(started(), [this](const std::weak_ptr<Reachability>& w) {
    auto monitor = w.lock();
    return !monitor || monitor.get() == this;
  });
}

void Reachability::check() {
  // A check queued by setSimulatedStatus can run after stopNotifier; a stopped monitor posts
  // nothing.
  if (!timer_) return;
  const NetworkStatus now = currentReachabilityStatus();
  // Example: last Wi-Fi, now NotReachable posts once; a second NotReachable on the next poll posts
  // nothing.
  if (now == lastStatus_) return;
  lastStatus_ = now;
  NotificationCenter::defaultCenter().post(kReachabilityChangedNotification, shared_from_this());
}

void Reachability::checkAllStarted() {
  std::vector<std::shared_ptr<Reachability>> monitors;
  {
    std::lock_guard lock(stateMutex());
    // Strong pointers are collected under the mutex and checked after it is released, because
    // check() takes the same non-recursive mutex through currentReachabilityStatus.
    std::erase_if(started(), [](const std::weak_ptr<Reachability>& w) { return w.expired(); });
    for (const auto& weak : started()) {
      if (auto monitor = weak.lock()) monitors.push_back(std::move(monitor));
    }
  }
  for (const auto& monitor : monitors) monitor->check();
}

void Reachability::setSimulatedStatus(std::optional<NetworkStatus> status) {
  {
    std::lock_guard lock(stateMutex());
    simulated() = status;
  }
  // Posting lets any thread change the status while the checks and notifications still happen on
  // the main run loop.
  RunLoop::main().post([] { checkAllStarted(); });
}

std::optional<Reachability::NetworkStatus> Reachability::statusFromName(std::string_view name) {
  const std::string lowered = ascii::lowered(name);
  // The name is compared in lower case, so "WiFi" and "OFFLINE" match too.
  if (lowered == "wifi" || lowered == "wi-fi") return NetworkStatus::ReachableViaWiFi;
  if (lowered == "cellular" || lowered == "wwan") return NetworkStatus::ReachableViaWWAN;
  if (lowered == "none" || lowered == "offline") return NetworkStatus::NotReachable;
  return std::nullopt;
}

}  // namespace kit
