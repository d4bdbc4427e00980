#pragma once
// A request for a page: the address, as the web view's delegate sees it before a navigation.

#include <string>

namespace kit {

struct URLRequest {
  std::string url;

  static URLRequest requestWithURL(std::string url) { return URLRequest{std::move(url)}; }
  // The absolute address.
  const std::string& URL() const { return url; }
};

}  // namespace kit
