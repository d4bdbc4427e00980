/*
 * Splits the command line into the shell's own flags, handled here, and every other argument,
 * which goes in order to the configuration's applyArguments. Along the way it records which
 * configuration keys were supplied, by a flag or inside a --config file, so apiHostGiven can tell
 * whether the demo server is needed. Errors accumulate rather than stopping at the first, and
 * parse returns nullopt when any were found.
 */
#include "shell/ShellOptions.h"

#include <cstdlib>

#include "kit/foundation/FileManager.h"
#include "kit/foundation/Strings.h"
#include "kit/services/Configuration.h"

namespace mirthly::shell {

namespace {

// The configuration keys a --config file sets (the lines "key = value").
void collectFileKeys(const std::filesystem::path& file, std::set<std::string>& keys) {
  // An unreadable file adds no keys; only key names are gathered here, and the values are left to
  // the configuration.
  const auto text = kit::files::readBytes(file);
  if (!text) return;
  for (const std::string& line : kit::split(*text, "\n")) {
    const std::string trimmed = kit::trim(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    const size_t equals = trimmed.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = kit::trim(trimmed.substr(0, equals));
    // Only names the configuration knows are recorded, so a misspelt key never counts as given.
    if (kit::Configuration::findKey(key)) keys.insert(key);
  }
}

// The configuration key a flag names ("--api-host" or "--api-host=URL"), if any.
std::optional<std::string> flagKey(const std::string& argument) {
  if (!kit::hasPrefix(argument, "--")) return std::nullopt;
  // Cutting at '=' lets "--api-host" and "--api-host=URL" both match the key's flag name.
  const std::string flag = argument.substr(0, argument.find('='));
  for (const kit::Configuration::Key& key : kit::Configuration::keys()) {
    if (kit::Configuration::flagName(key.name) == flag) return key.name;
  }
  return std::nullopt;
}

std::optional<int> wholeNumber(const std::string& text) {
  // At most five plain digits (no sign or spaces), so atoi stays within 99999 and cannot overflow.
  if (text.empty() || text.size() > 5) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return std::atoi(text.c_str());
}

}  // namespace

std::optional<kit::Size> ShellOptions::parseScreen(const std::string& text) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return std::nullopt;
  const auto w = wholeNumber(text.substr(0, x));
  const auto h = wholeNumber(text.substr(x + 1));
  // "375x667" and "375X667" give 375 × 667; "100x667", "375x" and "375x667x1" fail, the last
  // because "667x1" is not a number.
  if (!w || !h || *w < 200 || *h < 200 || *w > 2000 || *h > 2000) return std::nullopt;
  return kit::Size{double(*w), double(*h)};
}

std::optional<ShellOptions> ShellOptions::parse(const std::vector<std::string>& arguments,
                                                kit::Configuration& config,
                                                std::vector<std::string>& errors) {
  ShellOptions options;
  std::vector<std::string> rest;
  bool hasTour = false;
  bool hasOut = false;

  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    std::string name = a;
    std::optional<std::string> inlineValue;
    // Only "--" arguments are split, at the first '=', so a value may itself contain '=';
    // "--home=" gives an empty inline value.
    if (kit::hasPrefix(a, "--") && a.find('=') != std::string::npos) {
      name = a.substr(0, a.find('='));
      inlineValue = a.substr(a.find('=') + 1);
    }
    // Taking the next argument advances i, so the value is not read again as a flag; "--home
    // --headless" takes "--headless" as the home folder.
    auto value = [&]() -> std::optional<std::string> {
      if (inlineValue) return inlineValue;
      if (i + 1 < arguments.size()) return arguments[++i];
      errors.push_back(name + ": missing value");
      return std::nullopt;
    };

    if (name == "--help" || name == "-h") {
      options.help = true;
    } else if (name == "--headless") {
      options.headless = true;
    } else if (name == "--seed-album") {
      options.seedAlbum = true;
    } else if (name == "--home") {
      if (auto v = value()) {
        if (v->empty())
          errors.push_back("--home: empty folder name");
        else
          options.home = *v;
      }
    } else if (name == "--screen") {
      if (auto v = value()) {
        options.screen = parseScreen(*v);
        if (!options.screen)
          errors.push_back("--screen: expected WxH from 200 to 2000, e.g. 375x667");
      }
    } else if (name == "--network") {
      if (auto v = value()) {
        options.network = kit::Reachability::statusFromName(*v);
        if (!options.network) errors.push_back("--network: expected wifi, cellular or none");
      }
    } else if (name == "--tour") {
      if (auto v = value()) {
        options.tour = *v;
        hasTour = true;
      }
    } else if (name == "--out") {
      if (auto v = value()) {
        options.out = *v;
        hasOut = true;
      }
    } else {
      if (name == "--config") {
        // The file path is only looked at here, not consumed: "--config" goes into rest now, and
        // the path reaches the else branch on the next pass and follows it, keeping the pair
        // together for applyArguments.
        const size_t at = inlineValue ? i : i + 1;
        if (inlineValue)
          collectFileKeys(*inlineValue, options.givenKeys);
        else if (at < arguments.size())
          collectFileKeys(arguments[at], options.givenKeys);
      } else if (auto key = flagKey(a)) {
        // The key counts as given even if its value later proves bad; applyArguments reports that.
        options.givenKeys.insert(*key);
      }
      rest.push_back(a);
    }
  }

  // Each argument returned by applyArguments is reported as unknown.
  for (const std::string& unknown : config.applyArguments(rest, &errors)) {
    errors.push_back(unknown + ": unknown argument (see --help)");
  }
  // Both directions are checked, so the tour flags are accepted only together with --headless.
  if (options.headless && (!hasTour || !hasOut)) {
    errors.push_back("--headless needs --tour FILE and --out DIR");
  }
  if (!options.headless && (hasTour || hasOut)) {
    errors.push_back("--tour and --out go with --headless");
  }
  // Every problem has been collected by now, so all of them are reported in one run.
  if (!errors.empty()) return std::nullopt;
  return options;
}

std::string ShellOptions::usage() {
  return "usage: mirthly [options]\n"
         "  --api-host URL      content server (without it the demo server starts in-process)\n"
         "  --web-host URL      web host of the invitation and login pages\n"
         "  --image-host URL    image host\n"
         "  --update-host URL   host of the update manifest\n"
         "  --config FILE       mirthly.conf (key = value); flags win over it\n"
         "  --home DIR          the app's home (documents, caches, settings)\n"
         "  --seed-album        put demo pictures into an empty photo album ($MIRTHLY_ALBUM,\n"
         "                      else ~/Pictures/Mirthly) to pick from when posting\n"
         "  --screen WxH        phone screen in points (default 375x667)\n"
         "  --network wifi|cellular|none\n"
         "                      the network status the app sees\n"
         "  --headless --tour FILE --out DIR\n"
         "                      run a tour without a window; each 'snap NAME' writes\n"
         "                      DIR/NAME.png and DIR/NAME.json\n"
         "  --KEY VALUE         any other mirthly.conf key, e.g. --splash-duration 3\n";
}

}  // namespace mirthly::shell
