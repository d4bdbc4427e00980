/*
 * Starts the loopback demo server and, by default, points every configured app host at its base
 * URL.
 */
#include "tests/support/DemoServerFixture.h"

#include "common/MirthlyManager.h"
#include "kit/services/Configuration.h"

namespace mirthly::testing {

bool DemoServerFixture::start(Hosts hosts, int port) {
  if (!LoopbackDemoServer::start(port)) return false;
  if (hosts == Hosts::PointHere) pointHostsAtServer();
  return true;
}

void DemoServerFixture::pointHostsAtServer() const {
  for (const char* key : {"api_host", "web_host", "image_host", "update_host"}) {
    kit::Configuration::shared().set(key, baseUrl());
  }
  // The manager's API host is set separately from the four configuration keys.
  MirthlyManager::setApiHost(baseUrl());
}

}  // namespace mirthly::testing
