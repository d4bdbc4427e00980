#pragma once

#include <string>

namespace kit {

// A picture attached to a share, handed over as PNG bytes.
struct ShareImage {
  std::string png;
};

}  // namespace kit
