#pragma once
// The app's own configuration keys, kept in kit::Configuration::shared() beside the services'
// keys: the addresses of the content server's hosts and the customer-service account.
//
// The keys are registered when this library is loaded and again by registerKeys(), which the
// shell calls before it reads its flags; registering twice changes nothing.

#include <string>

namespace mirthly {

class AppConfiguration {
 public:
  AppConfiguration() = delete;

  static void registerKeys();

  // Addresses without a trailing "/" (paths are appended: imageHost() + "/images/x.png").
  static std::string apiHost();
  static std::string webHost();
  static std::string imageHost();
  static std::string updateHost();
  static std::string customerServiceAccount();
};

}  // namespace mirthly
