#pragma once
// The video list's row (`Vide_` keys): the standard row with the name 15 right of the avatar and
// a cover of one size for every record, (W − 30) × (W − 30) × 576 / 1242, 15 under the title,
// with the "play" badge. A tap on the cover asks the list to play the video, loaded or not.
// Height 148 + T + C without tags, 193 + T + C with, + 50 on banner rows.

#include <memory>
#include <string>

#include "cells/ContentCell.h"
#include "cells/ListPicture.h"
#include "cells/VideoTableViewCellDelegate.h"
#include "kit/ui/TapGestureRecognizer.h"

namespace mirthly {

class VideoTableViewCell : public ContentCell {
 public:
  // initWithStyle:reuseIdentifier: (then setup).
  static std::shared_ptr<VideoTableViewCell> create(kit::TableViewCellStyle style,
                                                    const std::string& reuseIdentifier);
  VideoTableViewCell(kit::TableViewCellStyle style, const std::string& reuseIdentifier);

  void setItem(const kit::Record& item);
  // The cover's tap.
  void didtap();

  std::shared_ptr<VideoTableViewCellDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<VideoTableViewCellDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

 protected:
  void report(CellReport report) override;
  void reportTag(const kit::Json& tagRecord) override;

 private:
  void setup();

  std::shared_ptr<kit::ImageView> _imgView;
  std::shared_ptr<kit::TapGestureRecognizer> tap;
  std::shared_ptr<kit::ImageView> _placeholder;
  std::shared_ptr<kit::ImageView> _mark;
  ListPicture picture_;
  std::weak_ptr<VideoTableViewCellDelegate> delegate_;
};

}  // namespace mirthly
