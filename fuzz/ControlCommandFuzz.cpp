// The demo server's control bodies: the nesting count made on the text before parsing must agree
// with the parsed document (a body it lets through is never deeper than the limit).

#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "server/JsonFields.h"

namespace {

constexpr int kLimit = 64;

int depth(const nlohmann::json& value) {
  if (!value.is_object() && !value.is_array()) return 0;
  int deepest = 0;
  for (const auto& item : value) {
    const int d = depth(item);
    if (d > deepest) deepest = d;
  }
  return deepest + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (!mirthly::server::fields::nestingAtMost(text, kLimit)) return 0;
  const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
  if (!parsed.is_discarded() && depth(parsed) > kLimit) __builtin_trap();
  return 0;
}
