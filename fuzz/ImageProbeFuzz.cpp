// The demo server's upload check: any bytes a client uploads as a picture.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "server/ImageProbe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto info = mirthly::server::ImageProbe::probe(bytes);
  if (info && (info->width <= 0 || info->height <= 0)) __builtin_trap();
  return 0;
}
