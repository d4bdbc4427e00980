/*
 * Builds the picture list's row, sizes its media box for each record, and acts on taps. setup
 * builds the header, the media box with its tap, the badge, the waiting picture, the footer, and a
 * GifPlayback that drives those three views. setItem picks the box's mode and size, sets the badge
 * and starts the picture's load. A tap either starts or stops GIF playback through reload reports,
 * or hands a long still to the photo viewer with this row as its delegate. The delegate methods
 * give the viewer the row's current picture, the full-size address and the share record.
 */
#include "cells/ImageTableViewCell.h"

#include <nlohmann/json.hpp>

#include "cells/RowPart.h"
#include "common/PictureProportions.h"
#include "common/ScreenRegistry.h"
#include "kit/foundation/Weakly.h"
#include "kit/layout/LayoutRules.h"
#include "kit/ui/NamedImage.h"
#include "kit/ui/Screen.h"

namespace mirthly {

std::shared_ptr<ImageTableViewCell> ImageTableViewCell::create(kit::TableViewCellStyle style,
                                                               const std::string& reuseIdentifier) {
  auto cell = std::make_shared<ImageTableViewCell>(style, reuseIdentifier);
  // The subviews are built here, after the shared_ptr exists, not in the constructor; create is
  // the one shown path that runs setup.
  cell->setup();
  return cell;
}

ImageTableViewCell::ImageTableViewCell(kit::TableViewCellStyle style,
                                       const std::string& reuseIdentifier)
    : ContentCell(style, reuseIdentifier, ContentKeys::picture()) {}

void ImageTableViewCell::setup() {
  buildHeader(15);

  _imageView = kit::ImageView::create();
  _imageView->setTag(kRowMedia);
  _imageView->setUserInteractionEnabled(true);
  _imageView->setBackgroundColor(kit::Color::fromRGB(242, 242, 242));
  _imageView->setContentMode(kit::ContentMode::ScaleAspectFit);
  tap = kit::TapGestureRecognizer::create();
  tap->addTarget(
      kit::weakly(this, [](ImageTableViewCell& self, kit::GestureRecognizer&) { self.didtap(); }));
  _imageView->addGestureRecognizer(tap);
  contentView()->addSubview(_imageView);
  // Zero width and height hold until setItem sets the real size for each record.
  kit::LayoutRules::of(*_imageView)
      .width(0)
      .height(0)
      .alignCenterX(_contentLabel)
      .below(_contentLabel, 15);

  buildFooter(_imageView, 15);

  // The badge first: the waiting picture lies above it.
  _mark = kit::ImageView::create();
  _mark->setTag(kRowMark);
  _imageView->addSubview(_mark);
  kit::LayoutRules::of(*_mark).width(30).height(30).centerInSuperview();
  _placeholder = kit::ImageView::create();
  _placeholder->setTag(kRowPlaceholder);
  _placeholder->setImage(kit::namedImage("placeHolderImage"));
  _imageView->addSubview(_placeholder);
  kit::LayoutRules::of(*_placeholder).width(160).height(160).centerInSuperview();

  // The GIF player shares the box, the badge and the placeholder with the row. Both
  // prepareForReuse and setItem reset it, so an old record's playback never shows on a reused row.
  gif_ = std::make_shared<GifPlayback>(_imageView, _mark, _placeholder);
}

void ImageTableViewCell::prepareForReuse() {
  ContentCell::prepareForReuse();
  gif_->reset();
}

bool ImageTableViewCell::isLong() const {
  return PictureProportions::isLong(kit::floatValue(item_, "Img_Width"),
                                    kit::floatValue(item_, "Img_Height"),
                                    kit::Screen::main().bounds().size);
}

std::string ImageTableViewCell::pictureAddress() const {
  return ContentRecord::imageAddress(ContentRecord::text(item_, "Img_Url"));
}

void ImageTableViewCell::setItem(const kit::Record& item) {
  gif_->reset();
  fillHeader(item);

  // For example, with W = 375 the box is 345 wide. A long still gets a 345 × 345 square, and any
  // other picture gets heightAt(width, height, 345).
  const double W = width_;
  const double width = kit::floatValue(item_, "Img_Width");
  const double height = kit::floatValue(item_, "Img_Height");
  const bool gif = ContentRecord::isGifPath(ContentRecord::text(item_, "Img_Url"));
  // A GIF is never treated as long, so it keeps its own proportions however tall it is.
  const bool longPicture = !gif && isLong();
  // Every record sets the box's mode: a long picture's crop never carries over to the next.
  _imageView->setContentMode(longPicture ? kit::ContentMode::ScaleAspectFill
                                         : kit::ContentMode::ScaleAspectFit);
  _imageView->setClipsToBounds(longPicture);
  const double boxHeight =
      longPicture ? W - 30 : PictureProportions::heightAt(width, height, W - 30);
  kit::LayoutRules::of(*_imageView).width(W - 30).height(boxHeight);
  _mark->setImage(gif           ? kit::namedImage("gif")
                  : longPicture ? kit::namedImage("long-chart")
                                : nullptr);

  picture_.load(_imageView, _placeholder, ContentRecord::text(item_, "Img_Url"), true);
  fillFooter();
}

void ImageTableViewCell::didtap() {
  // Keeps the row alive through reports that may reload the table.
  auto self = shared_from_this();
  if (ContentRecord::isGifPath(ContentRecord::text(item_, "Img_Url"))) {
    // A tap while the GIF plays only sends tag() − 1 and returns. A first tap sends tag() and then
    // starts playback.
    if (gif_->isPlaying()) {
      sendReloadReport(delegate_, tag() - 1);
      return;
    }
    sendReloadReport(delegate_, tag());
    gif_->start(pictureAddress());
    return;
  }
  // A still picture that is not long reaches neither branch, so its tap does nothing.
  if (isLong()) {
    PhotoBrowserAsk ask;
    ask.sourceImagesContainerView = _imageView;
    ask.imageCount = 1;
    ask.currentImageIndex = 0;
    ask.delegate = std::dynamic_pointer_cast<GlimPhotoBrowserDelegate>(self);
    ScreenRegistry::shared().openPhotoBrowser(ask);
  }
}

void ImageTableViewCell::report(CellReport report) { sendCellReport(delegate_, *this, report); }

void ImageTableViewCell::reportTag(const kit::Json& tagRecord) {
  sendTagReport(delegate_, tagRecord);
}

kit::ImagePtr ImageTableViewCell::placeholderImageForIndex(GlimPhotoBrowser*, long) {
  const kit::ImagePtr& image = _imageView->image();
  // For an animated picture the viewer gets only the first frame. A null image passes through as
  // null.
  if (image && image->isAnimated()) return image->images().front();
  return image;
}

std::optional<std::string> ImageTableViewCell::highQualityImageURLForIndex(GlimPhotoBrowser*,
                                                                           long) {
  return pictureAddress();
}

kit::Json ImageTableViewCell::setShareData() {
  const kit::Json* id = kit::lookup(item_, "Img_ID");
  // A record without Img_ID shares an empty string as its id.
  return kit::Json{{"title", ContentRecord::text(item_, "Img_Content")},
                   {"id", id ? *id : kit::Json("")},
                   {"imageUrl", pictureAddress()}};
}

kit::Json ImageTableViewCell::setShareCount() {
  const kit::Json* count = kit::lookup(item_, "Img_ShareCount");
  // A record without Img_ShareCount reports 0.
  return count ? *count : kit::Json(0);
}

}  // namespace mirthly
