// kit::format with any pattern and arguments of every kind: server texts and translated strings
// reach it as patterns, so no pattern may read past the arguments or print without bound.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "kit/foundation/Format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const int count = in.ConsumeIntegralInRange(0, 4);
  const long long integer = in.ConsumeIntegral<long long>();
  const unsigned long long unsignedValue = in.ConsumeIntegral<unsigned long long>();
  const double real = in.ConsumeFloatingPoint<double>();
  const std::string text = in.ConsumeRandomLengthString(64);
  const kit::Json json = in.ConsumeBool() ? kit::Json(text) : kit::Json(real);
  const std::string pattern = in.ConsumeRemainingBytesAsString();
  switch (count) {
    case 0:
      (void)kit::format(pattern);
      break;
    case 1:
      (void)kit::format(pattern, integer);
      break;
    case 2:
      (void)kit::format(pattern, real, text);
      break;
    case 3:
      (void)kit::format(pattern, json, unsignedValue, static_cast<const kit::Json*>(nullptr));
      break;
    default:
      (void)kit::format(pattern, text, integer, real, static_cast<int>(integer));
      break;
  }
  return 0;
}
