#pragma once
// Network reachability for the general internet connection: not reachable, Wi-Fi or cellular.
// On this desktop the network counts as Wi-Fi while a route other than loopback exists; tests and
// the shell's flag simulate any status (setSimulatedStatus).
//
// A monitor whose notifier is started posts kReachabilityChangedNotification on the main run loop,
// with itself as the notification's object, whenever the status it last saw changes. It checks
// every kPollInterval seconds of run-loop time and at once after setSimulatedStatus().

#include <memory>
#include <optional>
#include <string_view>

#include "kit/foundation/Timer.h"

namespace kit {

class Reachability : public std::enable_shared_from_this<Reachability> {
 public:
  enum class NetworkStatus { NotReachable, ReachableViaWiFi, ReachableViaWWAN };

  static constexpr const char* kReachabilityChangedNotification =
      "kReachabilityChangedNotification";
  static constexpr double kPollInterval = 2.0;

  static std::shared_ptr<Reachability> reachabilityForInternetConnection();
  ~Reachability();

  NetworkStatus currentReachabilityStatus() const;
  // Main thread. Returns true when the notifier runs.
  bool startNotifier();
  void stopNotifier();

  // Overrides what every monitor reports (nullopt: the real network again). Any thread; started
  // notifiers hear of a change on the main run loop.
  static void setSimulatedStatus(std::optional<NetworkStatus> status);
  // "wifi", "cellular" (or "wwan") and "none" (or "offline"); nullopt for anything else.
  static std::optional<NetworkStatus> statusFromName(std::string_view name);
  // What the system's routes say, ignoring any simulation.
  static NetworkStatus probeSystemStatus();

 private:
  Reachability() = default;
  void check();
  static void checkAllStarted();

  NetworkStatus lastStatus_ = NetworkStatus::NotReachable;
  std::unique_ptr<Timer> timer_;
};

}  // namespace kit
