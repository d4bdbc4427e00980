#pragma once
// A fresh home, a manual clock and default configuration for each service test; the shared
// services are reset before and after.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/foundation/Values.h"
#include "kit/services/Analytics.h"
#include "kit/services/Configuration.h"
#include "kit/services/PushService.h"
#include "kit/services/ShareService.h"
#include "kit/testing/TestHome.h"

namespace kit {

class ServicesFixture : public ::testing::Test {
 protected:
  ServicesFixture() { resetAll(); }
  ~ServicesFixture() override { resetAll(); }

  static void resetAll() {
    Configuration::shared().reset();
    ShareService::shared().resetForTesting();
    PushService::shared().resetForTesting();
    Analytics::shared().resetForTesting();
  }

  static std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  static std::vector<Json> readJsonLines(const std::filesystem::path& path) {
    std::vector<Json> lines;
    std::istringstream in(readFile(path));
    for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
    return lines;
  }

  testing::TestHome home;
};

}  // namespace kit
