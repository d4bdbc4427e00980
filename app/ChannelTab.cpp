/*
 * Builds the table of the five root-screen tabs once, on first use, and looks up a tab by index
 * with a bounds check.
 */
#include "app/ChannelTab.h"

namespace mirthly {

const std::array<ChannelTab, ChannelTab::kCount>& ChannelTab::all() {
  static const std::array<ChannelTab, kCount> tabs = {{
      {0, "推荐", "1", "homeupdatetime"},
      {1, "视频", "2", "videoupdatetime"},
      {2, "图片", "4", "imageupdatetime"},
      {3, "段子", "5", "paragraphupdatetime"},
      {4, "文章", "3", "articleupdatetime"},
  }};
  return tabs;
}

const ChannelTab* ChannelTab::at(long index) {
  // An index that is negative or 5 and above gives null rather than reading past the table.
  if (index < 0 || index >= kCount) return nullptr;
  return &all()[static_cast<size_t>(index)];
}

}  // namespace mirthly
