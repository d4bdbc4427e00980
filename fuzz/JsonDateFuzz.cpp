// Server dates: the .NET JSON form ("/Date(1428998400000+0800)/") turned into a relative time at
// any present moment, and the date patterns the app reads text with.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/StringExtension.h"
#include "kit/foundation/Dates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const double now = in.ConsumeFloatingPointInRange(-1e13, 1e13);
  kit::setCurrentTimeSourceForTesting([now] { return now; });
  static const char* const kPatterns[] = {"yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss", "MM-dd hh:mm",
                                          "'at' HH:mm"};
  const kit::DateFormatter formatter(kPatterns[in.ConsumeIntegralInRange<size_t>(0, 3)]);
  const std::string text = in.ConsumeRemainingBytesAsString();
  (void)mirthly::getDateFromJsonString(text);
  if (const auto date = formatter.dateFromString(text)) {
    (void)formatter.stringFromDate(*date);
  }
  return 0;
}
