/*
 * Parses the server's arguments into a port, a help flag and an error message, stopping at the
 * first argument it cannot use.
 */
#include "server/ServerCommandLine.h"

#include <cctype>

namespace mirthly::server {

namespace {

bool parsePort(const std::string& text, int& port) {
  // A limit of five characters keeps stoi inside int before the range check; signs and spaces are
  // rejected, while leading zeros pass, so "00080" gives 80.
  if (text.empty() || text.size() > 5) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  const int value = std::stoi(text);
  if (value > 65535) return false;
  port = value;
  return true;
}

}  // namespace

ServerCommandLine ServerCommandLine::parse(const std::vector<std::string>& arguments) {
  ServerCommandLine line;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    if (arg == "--help" || arg == "-h") {
      // Help does not stop parsing, so a later bad argument still sets the error.
      line.help = true;
    } else if (arg == "--port" || arg.rfind("--port=", 0) == 0) {
      std::string value;
      if (arg == "--port") {
        if (i + 1 >= arguments.size()) {
          line.error = "--port needs a port number";
          return line;
        }
        value = arguments[++i];
      } else {
        // Drops the seven characters of "--port=", so "--port=" alone yields an empty value and
        // the error; a later --port overrides an earlier one.
        value = arg.substr(7);
      }
      if (!parsePort(value, line.port)) {
        line.error = "--port takes a number from 0 to 65535, not \"" + value + "\"";
        return line;
      }
    } else {
      line.error = "unknown argument \"" + arg + "\"";
      return line;
    }
  }
  return line;
}

std::string ServerCommandLine::usage() {
  return "Usage: mirthly-server [--port N]\n"
         "\n"
         "Serves Mirthly's demo content server on 127.0.0.1: the content endpoints, the image\n"
         "host, the hosted web pages, the share pages and the update manifest, with sample\n"
         "content held in memory for this run. SMS codes are printed here.\n"
         "\n"
         "  --port N   listen on port N (default 0: a free port, printed at start)\n"
         "  --help     show this text\n"
         "\n"
         "Stop it with Ctrl-C.\n";
}

}  // namespace mirthly::server
