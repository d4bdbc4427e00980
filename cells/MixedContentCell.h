#pragma once
// The row of a mixed record (recommend list, tag pages): the media box between the text and the
// tag strip follows `propType`:
//   "段子"  no media (a 0 × 0 box; the strip hangs right under it);
//   "图片"  the picture in its own proportions; a long one (taller than the screen's ratio, a GIF
//          too) in a square box, aspect-filled and clipped, with the "long-chart" badge (a GIF:
//          "gif"); a tap plays a GIF or opens the photo viewer on a long still;
//   "视频"  a cover (W − 30) × 576 / 1242 with the "play" badge; a tap asks to play it;
//   "文章"  the same cover with the "阅读全文" strip over its foot; a tap opens the item.
// Everything else is the standard row of ContentCell. MyTableViewCell and TagTableViewCell are
// this row with their own delegate protocols.

#include <memory>
#include <string>

#include "cells/ContentCell.h"
#include "cells/GifPlayback.h"
#include "cells/ListPicture.h"
#include "common/GlimPhotoBrowserDelegate.h"
#include "kit/ui/TapGestureRecognizer.h"

namespace mirthly {

class MixedContentCell : public ContentCell, public GlimPhotoBrowserDelegate {
 public:
  // Drops the previous record's GIF ring and download, then fills the row from `item`.
  void setItem(const kit::Record& item);

  // Reports `comment:` and shows the item's like and dislike state again (the comment button,
  // the article strip and a tap on a joke's or article's box).
  void comment() override;
  // The media box's tap.
  void didtap();

  void prepareForReuse() override;

  kit::ImagePtr placeholderImageForIndex(GlimPhotoBrowser* browser, long index) override;
  kit::Json setShareData() override;
  kit::Json setShareCount() override;
  std::optional<std::string> highQualityImageURLForIndex(GlimPhotoBrowser* browser,
                                                         long index) override;
  using ContentCell::setShareCount;

 protected:
  MixedContentCell(kit::TableViewCellStyle style, const std::string& reuseIdentifier);
  void setup();

  virtual void reportReload(long index) = 0;

 private:
  std::string fullSizeAddress() const;

  std::shared_ptr<kit::ImageView> _imgView;
  kit::ButtonPtr readBtn;
  std::shared_ptr<kit::TapGestureRecognizer> tap;
  std::shared_ptr<kit::ImageView> _mark;
  std::shared_ptr<kit::ImageView> _placeholder;
  std::shared_ptr<GifPlayback> gif_;
  ListPicture picture_;
};

}  // namespace mirthly
