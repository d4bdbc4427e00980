#pragma once
// The app log: stderr and Library/Caches/Logs/mirthly.log.
//
// Rule: secrets (cookies, passwords, SMS codes, tokens, service keys) are never passed to the log.

#include <string_view>

namespace kit::log {

enum class Level { Debug, Info, Warning, Error };

void setMinimumLevel(Level level);
// Whether messages also go to stderr (on by default; tests may turn it off).
void setEchoToStderr(bool echo);
void write(Level level, std::string_view message);

inline void debug(std::string_view m) { write(Level::Debug, m); }
inline void info(std::string_view m) { write(Level::Info, m); }
inline void warning(std::string_view m) { write(Level::Warning, m); }
inline void error(std::string_view m) { write(Level::Error, m); }

}  // namespace kit::log
