#pragma once
// Which entries of a list page `pid` shows: pages count from 1 (lower numbers mean the first),
// and a page past the end, however far, is empty. The one paging rule of every list the server
// answers with (channels, the mixed list, comments).

#include <cstddef>

namespace mirthly::server {

struct PageRange {
  size_t begin = 0;
  size_t end = 0;  // one past the last entry

  static PageRange of(size_t count, long long pid, size_t pageSize);
};

}  // namespace mirthly::server
