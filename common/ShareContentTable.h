#pragma once
// What a share hands the sharing service for each target: which text, title and description,
// each cut to the target's limit, and whether the receiving app shows a video page or a web page.
// Every sharing screen builds its content here, so each rule stands in one place. The picture is
// added by the caller (ShareThumbnail), the link is given.
//
// A cut: a text longer than N UTF-16 units keeps its first N − 1 units (513 → 511 for N 512); a
// text of N units or fewer stays whole. A cut never splits a character: an emoji that would be
// broken at the limit is left out whole.

#include <optional>
#include <string>
#include <string_view>

#include "common/ContentKind.h"
#include "kit/services/ShareService.h"

namespace mirthly {

// The kind of the shared item.
using ShareItemKind = ContentKind::Id;

class ShareContentTable {
 public:
  ShareContentTable() = delete;

  // "分享一个没节操的视频", "分享一张搞笑的图片", "分享一条好玩的段子"; nullopt for articles.
  static std::optional<std::string> fixedTitle(ShareItemKind kind);

  static std::string cut(std::string_view text, std::size_t limit);

  // Video, picture and joke rows of their own channels, the video page and the photo viewer:
  // `text` is the item's text, cut per target (512, 1024, 135, 40, 200). nullopt for an index
  // that is no share target.
  static std::optional<kit::ShareContent> forItem(ShareItemKind kind, long index,
                                                  std::string_view text,
                                                  const std::optional<std::string>& link);

  // Rows of the mixed recommend and tag lists, chosen by the record's display type `propType`
  // ("视频", "图片", "段子", "文章" or anything else). `text` is the title; `articleText` the
  // article's plain text (used when `propType` is not one of the three media types).
  static std::optional<kit::ShareContent> forMixedRow(std::string_view propType, long index,
                                                      std::string_view text,
                                                      const std::optional<std::string>& articleText,
                                                      const std::optional<std::string>& link);

  // The detail screen: `title` is the item's share title, `description` the article's plain text
  // (articles only).
  static std::optional<kit::ShareContent> forDetail(ShareItemKind kind, long index,
                                                    std::string_view title,
                                                    const std::optional<std::string>& description,
                                                    const std::optional<std::string>& link);

  // The web page's invitation: the page's title, content and link, never cut.
  static std::optional<kit::ShareContent> forInvitation(long index,
                                                        const std::optional<std::string>& title,
                                                        const std::optional<std::string>& content,
                                                        const std::optional<std::string>& link);

  // The Weibo text: the text directly followed by the link; the text alone when there is none.
  static std::string withLink(std::string_view text, const std::optional<std::string>& link);
};

}  // namespace mirthly
