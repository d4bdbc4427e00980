// The XML property-list reader, and the writer on whatever it read: a value read from a file
// must either write back or be refused as a whole, never crash either side.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "kit/foundation/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto value = kit::plist::fromXml(bytes)) {
    if (const auto xml = kit::plist::toXml(*value)) {
      (void)kit::plist::fromXml(*xml);
    }
  }
  return 0;
}
