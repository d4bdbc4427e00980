#pragma once
// The tags a list row gives its parts, so that a part is found through the view tree by
// kit::View::viewWithTag, as views are found by their ids. A row's own tag is its row index.

namespace mirthly {

enum RowPart : int {
  kRowSpacerbar = 0x5250,
  kRowMemberIcon,
  kRowMemberName,
  kRowTimeLabel,
  kRowContentLabel,
  // The picture or video cover box, and its badge, waiting picture and "阅读全文" strip.
  kRowMedia,
  kRowMark,
  kRowPlaceholder,
  kRowReadButton,
  kRowTagStrip,
  kRowUpline,
  kRowLikeButton,
  kRowDislikeButton,
  kRowCommentButton,
  kRowShareButton,
  kRowDownline,
  // The article row's reading count.
  kRowBrowseButton,
};

}  // namespace mirthly
