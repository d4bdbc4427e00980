#pragma once
// The command line of the `mirthly` executable. Its own flags are read here; every other flag
// (`--config FILE`, `--api-host URL`, any configuration key) goes to the configuration.
//
//   --home DIR                    the app's home (default $MIRTHLY_HOME, else
//   ~/.local/share/mirthly)
//   --screen WxH                  the phone screen in points (default 375x667)
//   --network wifi|cellular|none  the network status the app sees
//   --headless --tour FILE --out DIR
//                                 runs a tour and writes its snapshots, without a window
//   --help

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/net/Reachability.h"
#include "kit/ui/Geometry.h"

namespace kit {
class Configuration;
}

namespace mirthly::shell {

struct ShellOptions {
  std::optional<std::filesystem::path> home;
  std::optional<kit::Size> screen;
  std::optional<kit::Reachability::NetworkStatus> network;
  bool headless = false;
  // Fill an empty photo album with demo pictures before the app starts.
  bool seedAlbum = false;
  std::filesystem::path tour;
  std::filesystem::path out;
  bool help = false;
  // Configuration keys given by a flag or in the --config file ("api_host"...).
  std::set<std::string> givenKeys;

  // Reads `arguments` (without the program name) and applies the configuration part to
  // `config`. nullopt with `errors` filled when anything is wrong.
  static std::optional<ShellOptions> parse(const std::vector<std::string>& arguments,
                                           kit::Configuration& config,
                                           std::vector<std::string>& errors);
  // "375x667" → 375 x 667; sizes from 200 to 2000 points.
  static std::optional<kit::Size> parseScreen(const std::string& text);
  static std::string usage();

  // Whether the API host was named; without it the shell runs the demo server.
  bool apiHostGiven() const { return givenKeys.count("api_host") != 0; }
};

}  // namespace mirthly::shell
