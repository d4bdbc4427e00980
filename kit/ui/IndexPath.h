#pragma once
// A row's place in a sectioned list: section and row (or item, for collection views).

#include <compare>
#include <cstddef>
#include <functional>
#include <string>

namespace kit {

struct IndexPath {
  long section = 0;
  long row = 0;

  static IndexPath indexPathForRow(long row, long section) { return IndexPath{section, row}; }
  static IndexPath indexPathForItem(long item, long section) { return IndexPath{section, item}; }

  long item() const { return row; }

  friend bool operator==(const IndexPath&, const IndexPath&) = default;
  friend auto operator<=>(const IndexPath&,
                          const IndexPath&) = default;  // NOLINT(modernize-use-nullptr)
};

std::string describe(const IndexPath& indexPath);

}  // namespace kit

template <>
struct std::hash<kit::IndexPath> {
  size_t operator()(const kit::IndexPath& p) const noexcept {
    return std::hash<long>()(p.section) * 1000003u ^ std::hash<long>()(p.row);
  }
};
