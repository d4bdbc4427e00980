#pragma once
// The parts of an absolute address that cookies and scheme checks need, parsed by libcurl's URL
// parser (the same one that sends the request).

#include <optional>
#include <string>
#include <string_view>

namespace kit {

struct URLComponents {
  std::string scheme;  // lower case
  std::string host;    // lower case; IPv6 literals keep their brackets
  std::string path;    // "/" when the address has none
  int port = 0;        // the address's port, else the scheme's default (0 when it has none)

  // nullopt when `url` is not an absolute address with a host.
  static std::optional<URLComponents> parse(std::string_view url);
  // The scheme of `url` in lower case ("http", "file"); "" when it does not start with one.
  static std::string schemeOf(std::string_view url);
  // 0 for an http or https address with a host; URLError::UnsupportedURL for another scheme;
  // URLError::BadURL for anything else.
  static int refusalCode(std::string_view url);
  // Whether `url` is an http or https address with a host and no blank or control character in
  // it: an address the app may fetch, store as a host or hand to a browser.
  static bool isWebAddress(std::string_view url);
  bool isHTTP() const { return scheme == "http" || scheme == "https"; }
  bool isHostIPAddress() const;
};

}  // namespace kit
