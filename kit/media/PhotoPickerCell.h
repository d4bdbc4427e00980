#pragma once
// One picture of the photo picker's grid: the thumbnail, filling the square, and a check mark
// over a dimmed thumbnail while the picture is chosen.

#include <memory>
#include <string>

#include "kit/ui/CollectionViewCell.h"
#include "kit/ui/ImageView.h"

namespace kit {

class PhotoPickerCell : public CollectionViewCell {
 public:
  explicit PhotoPickerCell(const Rect& frame = {});
  static std::shared_ptr<PhotoPickerCell> create(const Rect& frame = {});

  // The asset the cell shows now (thumbnails arriving for another one are ignored).
  const std::string& assetIdentifier() const { return assetIdentifier_; }
  void setAssetIdentifier(std::string identifier) { assetIdentifier_ = std::move(identifier); }
  void setThumbnail(const ImagePtr& image);
  const ImagePtr& thumbnail() const;
  bool isChecked() const { return checked_; }
  void setChecked(bool checked);

  void prepareForReuse() override;
  void layoutSubviews() override;

 private:
  void build();
  std::string assetIdentifier_;
  std::shared_ptr<ImageView> imageView_;
  std::shared_ptr<View> checkOverlay_;
  std::shared_ptr<ImageView> checkMark_;
  bool checked_ = false;
};

}  // namespace kit
