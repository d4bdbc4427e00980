#include "server/PageRange.h"

#include <algorithm>

namespace mirthly::server {

PageRange PageRange::of(size_t count, long long pid, size_t pageSize) {
  if (pageSize == 0) return {};
  if (pid < 1) pid = 1;
  // Guard the multiplication: a huge page number is simply past the end.
  if (static_cast<unsigned long long>(pid - 1) > count / pageSize) return {};
  const size_t begin = static_cast<size_t>(pid - 1) * pageSize;
  return {std::min(begin, count), std::min(begin + pageSize, count)};
}

}  // namespace mirthly::server
