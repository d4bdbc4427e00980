/*
 * Builds one grid cell: a clipped, aspect-filling thumbnail under a dimmed overlay that holds a
 * centred check mark, both resized to the content view on each layout. setChecked only shows or
 * hides the overlay. Reuse clears the asset identifier, the picture and the check, so a recycled
 * cell shows nothing of its previous asset.
 */
#include "kit/media/PhotoPickerCell.h"

#include "kit/media/NamedImages.h"

namespace kit {

PhotoPickerCell::PhotoPickerCell(const Rect& frame) : CollectionViewCell(frame) { build(); }

std::shared_ptr<PhotoPickerCell> PhotoPickerCell::create(const Rect& frame) {
  return std::make_shared<PhotoPickerCell>(frame);
}

// The overlay is added after the image view so it draws above the thumbnail, and it starts hidden
// to match checked_ being false.
void PhotoPickerCell::build() {
  imageView_ = ImageView::create(bounds());
  imageView_->setContentMode(ContentMode::ScaleAspectFill);
  imageView_->setClipsToBounds(true);
  imageView_->setBackgroundColor(Color::fromRGB(235, 235, 235));
  checkOverlay_ = std::make_shared<View>(bounds());
  checkOverlay_->setBackgroundColor(Color::black().withAlpha(0.35));
  checkOverlay_->setHidden(true);
  checkMark_ = std::make_shared<ImageView>(imageNamed("37x-Checkmark"));
  checkOverlay_->addSubview(checkMark_);
  contentView()->addSubview(imageView_);
  contentView()->addSubview(checkOverlay_);
}

void PhotoPickerCell::setThumbnail(const ImagePtr& image) { imageView_->setImage(image); }

const ImagePtr& PhotoPickerCell::thumbnail() const { return imageView_->image(); }

void PhotoPickerCell::setChecked(bool checked) {
  checked_ = checked;
  checkOverlay_->setHidden(!checked);
}

void PhotoPickerCell::prepareForReuse() {
  CollectionViewCell::prepareForReuse();
  assetIdentifier_.clear();
  imageView_->setImage(nullptr);
  setChecked(false);
}

void PhotoPickerCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  const Rect b = contentView()->bounds();
  imageView_->setFrame(b);
  checkOverlay_->setFrame(b);
  // Before the mark has an image, a 37 by 37 box is assumed. Example: a 78 by 78 cell with a
  // 37-point mark places it at (20.5, 20.5).
  const Size mark = checkMark_->image() ? checkMark_->image()->size() : Size{37, 37};
  checkMark_->setFrame(
      {(b.width() - mark.width) / 2, (b.height() - mark.height) / 2, mark.width, mark.height});
}

}  // namespace kit
