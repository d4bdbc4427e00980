// The video page's web band: whatever address web content navigates to, deciding on it never
// crashes, a retry comes only from a local page's reload or the retry link, and only addresses
// the band can show are let through.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "detail/VideoPageNavigation.h"
#include "kit/net/URLComponents.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string url(reinterpret_cast<const char*>(data), size);
  using Decision = mirthly::VideoPageNavigation::Decision;
  using Type = kit::WebViewNavigationType;
  for (auto type : {Type::LinkClicked, Type::FormSubmitted, Type::BackForward, Type::Reload,
                    Type::FormResubmitted, Type::Other}) {
    const Decision decision = mirthly::VideoPageNavigation::decide(url, type);
    if (decision == Decision::Retry && type != Type::Reload && type != Type::LinkClicked)
      std::abort();
    if (decision == Decision::Allow) {
      const std::string scheme = kit::URLComponents::schemeOf(url);
      if (scheme != "http" && scheme != "https" && scheme != "file" && scheme != "about")
        std::abort();
    }
  }
  return 0;
}
