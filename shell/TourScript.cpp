/*
 * Turns tour text, one step per line, into TourSteps, checking each command's arguments and
 * stopping at the first bad line with its line number in the message. Arguments are split on
 * spaces and tabs, and every number must be finite and use the whole word. load reads a file and
 * puts its path in front of any parse message.
 */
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
  // The whole word must be consumed, so "12px" fails, and isfinite rejects "inf" and "nan".
  if (end != word.c_str() + word.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::string current;
  // Runs of spaces and tabs count as one separator and make no empty words.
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
  // A leading '.' is refused, so ".", ".." and hidden file names cannot be snapshot names.
  if (name.empty() || name.size() > 100 || name.front() == '.') return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

namespace {

// The steps made of numbers only: a point, and what follows it.
struct PointVerb {
  const char* name;
  TourStep::Kind kind;
  size_t arity;
  const char* usage;
};

const PointVerb* pointVerb(const std::string& command) {
  // The table is static, so the returned pointer stays valid after the call.
  static const PointVerb verbs[] = {
      {"tap-at", TourStep::Kind::TapAt, 2, "X Y"},
      {"double-tap", TourStep::Kind::DoubleTap, 2, "X Y"},
      {"drag", TourStep::Kind::Drag, 4, "X Y DX DY"},
      {"swipe", TourStep::Kind::Swipe, 4, "X Y DX DY"},
      {"long-press", TourStep::Kind::LongPress, 3, "X Y SECONDS"},
      {"pinch", TourStep::Kind::Pinch, 3, "X Y SCALE"},
  };
  for (const PointVerb& verb : verbs) {
    if (command == verb.name) return &verb;
  }
  return nullptr;
}

}  // namespace

std::optional<TourScript> TourScript::parse(std::string_view text, std::string* error) {
  TourScript script;
  int lineNumber = 0;
  // lineNumber is captured by reference, so the message names the line being parsed when fail is
  // called.
  auto fail = [&](const std::string& why) -> std::optional<TourScript> {
    if (error) *error = "line " + std::to_string(lineNumber) + ": " + why;
    return std::nullopt;
  };
  for (const std::string& rawLine : kit::split(text, "\n")) {
    // Skipped blank and comment lines still count, so the numbers match the file.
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
      // Exactly one argument; 0 is allowed here, while wait-for and long-press need more than 0.
      auto seconds = args.size() == 1 ? number(args[0]) : std::nullopt;
      if (!seconds || *seconds < 0 || *seconds > kMaxWaitSeconds) {
        return fail("wait takes seconds from 0 to " + std::to_string(int(kMaxWaitSeconds)));
      }
      step.kind = TourStep::Kind::Wait;
      step.seconds = *seconds;
    } else if (command == "wait-for") {
      // The last word is the bound and everything before it is the text, inner spacing kept:
      // "wait-for Sign in 5" gives "Sign in" and 5. A single word has no space, so it fails.
      const size_t lastSpace = rest.find_last_of(" \t");
      auto seconds = lastSpace == std::string::npos ? std::nullopt : number(args.back());
      if (!seconds || *seconds <= 0 || *seconds > kMaxWaitSeconds) {
        return fail("wait-for takes TEXT and seconds above 0 up to " +
                    std::to_string(int(kMaxWaitSeconds)));
      }
      step.kind = TourStep::Kind::WaitFor;
      step.text = kit::trim(rest.substr(0, lastSpace));
      step.seconds = *seconds;
    } else if (command == "tap" || command == "type") {
      // The text is the trimmed rest as written, inner spaces and tabs kept.
      if (rest.empty()) return fail(command + " needs a text");
      step.kind = command == "tap" ? TourStep::Kind::Tap : TourStep::Kind::Type;
      step.text = rest;
    } else if (const PointVerb* verb = pointVerb(command)) {
      std::vector<double> values;
      for (const std::string& arg : args) {
        if (auto v = number(arg)) values.push_back(*v);
      }
      // Words that are not numbers are left out of values, so "drag 10 20 0 x" has four words but
      // three values and fails.
      if (args.size() != verb->arity || values.size() != verb->arity) {
        return fail(command + " takes " + verb->usage);
      }
      step.kind = verb->kind;
      step.x = values[0];
      step.y = values[1];
      // tap-at and double-tap use only X and Y.
      if (verb->kind == TourStep::Kind::Drag || verb->kind == TourStep::Kind::Swipe) {
        step.dx = values[2];
        step.dy = values[3];
      } else if (verb->kind == TourStep::Kind::LongPress) {
        if (values[2] <= 0 || values[2] > kMaxWaitSeconds) {
          return fail("long-press holds for more than 0 and at most " +
                      std::to_string(int(kMaxWaitSeconds)) + " seconds");
        }
        step.seconds = values[2];
      } else if (verb->kind == TourStep::Kind::Pinch) {
        // A scale of 0 or below has no fingers to move; a huge one is a typo.
        if (values[2] <= 0 || values[2] > 100) return fail("pinch takes a scale above 0 up to 100");
        step.scale = values[2];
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
    // A step is added only after all its checks pass.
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
