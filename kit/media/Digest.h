#pragma once
// SHA-256 as lower-case hex, for file names derived from addresses and names. Internal to
// kit/media.

#include <string>
#include <string_view>

namespace kit {

std::string sha256Hex(std::string_view bytes);

}  // namespace kit
