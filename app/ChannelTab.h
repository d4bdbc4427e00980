#pragma once
// The five tabs of the root screen in menu order: title, the position of the bottom banner that
// belongs to the tab, and the key under which its list notes the time of its last refresh.

#include <array>
#include <string_view>

namespace mirthly {

struct ChannelTab {
  long index;
  std::string_view title;
  std::string_view bannerPosition;
  std::string_view lastRefreshKey;

  static constexpr long kCount = 5;
  static const std::array<ChannelTab, kCount>& all();
  // The tab at `index`; null outside 0..4.
  static const ChannelTab* at(long index);
};

}  // namespace mirthly
