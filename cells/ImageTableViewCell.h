#pragma once
// The picture list's row (`Img_` keys): the standard row with the name 15 right of the avatar
// and a media box 15 under the caption, W − 30 wide:
//   a GIF (".gif") in its own proportions with the "gif" badge, however tall; a tap plays it;
//   a long still (taller than the screen's ratio) in a square, aspect-filled and clipped, with
//   the "long-chart" badge; a tap opens the photo viewer;
//   any other picture in its own proportions; a tap does nothing.
// The waiting picture lies above the badge.

#include <memory>
#include <string>

#include "cells/ContentCell.h"
#include "cells/GifPlayback.h"
#include "cells/ImageTableViewCellDelegate.h"
#include "cells/ListPicture.h"
#include "common/GlimPhotoBrowserDelegate.h"
#include "kit/ui/TapGestureRecognizer.h"

namespace mirthly {

class ImageTableViewCell : public ContentCell, public GlimPhotoBrowserDelegate {
 public:
  // initWithStyle:reuseIdentifier: (then setup).
  static std::shared_ptr<ImageTableViewCell> create(kit::TableViewCellStyle style,
                                                    const std::string& reuseIdentifier);
  ImageTableViewCell(kit::TableViewCellStyle style, const std::string& reuseIdentifier);

  // Drops the previous record's GIF ring and download, then fills the row from `item`.
  void setItem(const kit::Record& item);
  // The media box's tap.
  void didtap();
  void prepareForReuse() override;

  std::shared_ptr<ImageTableViewCellDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ImageTableViewCellDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  kit::ImagePtr placeholderImageForIndex(GlimPhotoBrowser* browser, long index) override;
  kit::Json setShareData() override;
  kit::Json setShareCount() override;
  std::optional<std::string> highQualityImageURLForIndex(GlimPhotoBrowser* browser,
                                                         long index) override;
  using ContentCell::setShareCount;

 protected:
  void report(CellReport report) override;
  void reportTag(const kit::Json& tagRecord) override;

 private:
  void setup();
  bool isLong() const;
  std::string pictureAddress() const;

  std::shared_ptr<kit::ImageView> _imageView;
  std::shared_ptr<kit::TapGestureRecognizer> tap;
  std::shared_ptr<kit::ImageView> _mark;
  std::shared_ptr<kit::ImageView> _placeholder;
  std::shared_ptr<GifPlayback> gif_;
  ListPicture picture_;
  std::weak_ptr<ImageTableViewCellDelegate> delegate_;
};

}  // namespace mirthly
