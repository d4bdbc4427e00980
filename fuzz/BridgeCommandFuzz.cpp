// A hosted page's "ioscallback://" navigations: whatever address a page makes, reading it as a
// command never crashes, and a command that runs carries only values it can run with.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "account/BridgeCommand.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string url(reinterpret_cast<const char*>(data), size);
  using Kind = mirthly::BridgeCommand::Kind;
  for (auto page : {mirthly::BridgePage::Web, mirthly::BridgePage::My}) {
    for (auto type : {kit::WebViewNavigationType::Other, kit::WebViewNavigationType::LinkClicked,
                      kit::WebViewNavigationType::Reload}) {
      const auto command = mirthly::BridgeCommand::parse(page, url, type);
      if (!command) continue;
      switch (command->kind) {
        case Kind::Open:
        case Kind::SaveImage:
          if (command->text.empty()) std::abort();
          break;
        case Kind::EnterDetail:
          if (command->text.empty() || command->tip.empty() ||
              command->text.find_first_not_of("0123456789") != std::string::npos) {
            std::abort();
          }
          break;
        default:
          break;
      }
    }
  }
  return 0;
}
