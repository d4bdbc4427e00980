// The update manifest the app fetches at launch: any body reads as a manifest or as nothing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/UpdateManifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  (void)mirthly::UpdateManifest::parse(body);
  return 0;
}
