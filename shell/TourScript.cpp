#include "shell/TourScript.h"

#include <cmath>
#include <cstdlib>

#include "kit/foundation/FileManager.h"
#include "kit/foundation/Strings.h"

namespace mirthly::shell {

namespace {

// A finite number written in full ("12", "-3.5"); nullopt for anything else.
std::optional<double> number(const std::string& word) {
  if (word.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(word.c_str(), &end);
  if (end != word.c_str() + word.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::string current;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      if (!current.empty()) out.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

}  // namespace

bool TourScript::isSafeSnapName(std::string_view name) {
  if (name.empty() || name.size() > 100 || name.front() == '.') return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

std::optional<TourScript> TourScript::parse(std::string_view text, std::string* error) {
  TourScript script;
  int lineNumber = 0;
  auto fail = [&](const std::string& why) -> std::optional<TourScript> {
    if (error) *error = "line " + std::to_string(lineNumber) + ": " + why;
    return std::nullopt;
  };
  for (const std::string& rawLine : kit::split(text, "\n")) {
    ++lineNumber;
    std::string line = kit::trim(rawLine);
    if (line.empty() || line.front() == '#') continue;

    const size_t space = line.find_first_of(" \t");
    const std::string command = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : kit::trim(line.substr(space));
    const std::vector<std::string> args = words(rest);

    TourStep step;
    step.line = lineNumber;
    if (command == "wait") {
      auto seconds = args.size() == 1 ? number(args[0]) : std::nullopt;
      if (!seconds || *seconds < 0 || *seconds > kMaxWaitSeconds) {
        return fail("wait takes seconds from 0 to " + std::to_string(int(kMaxWaitSeconds)));
      }
      step.kind = TourStep::Kind::Wait;
      step.seconds = *seconds;
    } else if (command == "tap" || command == "type") {
      if (rest.empty()) return fail(command + " needs a text");
      step.kind = command == "tap" ? TourStep::Kind::Tap : TourStep::Kind::Type;
      step.text = rest;
    } else if (command == "tap-at" || command == "drag") {
      const size_t wanted = command == "tap-at" ? 2 : 4;
      std::vector<double> values;
      for (const std::string& arg : args) {
        if (auto v = number(arg)) values.push_back(*v);
      }
      if (args.size() != wanted || values.size() != wanted) {
        return fail(command + (wanted == 2 ? " takes X Y" : " takes X Y DX DY"));
      }
      step.kind = command == "tap-at" ? TourStep::Kind::TapAt : TourStep::Kind::Drag;
      step.x = values[0];
      step.y = values[1];
      if (wanted == 4) {
        step.dx = values[2];
        step.dy = values[3];
      }
    } else if (command == "return" || command == "back") {
      if (!args.empty()) return fail(command + " takes nothing");
      step.kind = command == "return" ? TourStep::Kind::Return : TourStep::Kind::Back;
    } else if (command == "snap") {
      if (args.size() != 1 || !isSafeSnapName(args[0])) {
        return fail("snap takes one name of letters, digits, '-', '_' and '.'");
      }
      step.kind = TourStep::Kind::Snap;
      step.text = args[0];
    } else {
      return fail("unknown step \"" + command + "\"");
    }
    script.steps_.push_back(std::move(step));
  }
  return script;
}

std::optional<TourScript> TourScript::load(const std::string& path, std::string* error) {
  const auto text = kit::files::readBytes(path);
  if (!text) {
    if (error) *error = "cannot read the tour " + path;
    return std::nullopt;
  }
  std::string why;
  auto script = parse(*text, &why);
  if (!script && error) *error = path + ", " + why;
  return script;
}

}  // namespace mirthly::shell
