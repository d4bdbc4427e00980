/*
 * The video list's row: header, a fixed-size cover with the waiting picture and a "play" badge,
 * then the footer. A tap anywhere on the cover reports `PlayVideo` to the row's weakly held
 * delegate. The cover's size is fixed once in `setup` from `width_`; `setItem` only reloads the
 * image and refills the header and footer.
 */
#include "cells/VideoTableViewCell.h"

#include "cells/RowPart.h"
#include "kit/foundation/Weakly.h"
#include "kit/layout/LayoutRules.h"
#include "kit/ui/NamedImage.h"

namespace mirthly {

std::shared_ptr<VideoTableViewCell> VideoTableViewCell::create(kit::TableViewCellStyle style,
                                                               const std::string& reuseIdentifier) {
  auto cell = std::make_shared<VideoTableViewCell>(style, reuseIdentifier);
  cell->setup();
  return cell;
}

VideoTableViewCell::VideoTableViewCell(kit::TableViewCellStyle style,
                                       const std::string& reuseIdentifier)
    : ContentCell(style, reuseIdentifier, ContentKeys::video()) {}

void VideoTableViewCell::setup() {
  buildHeader(15);
  const double W = width_;

  _imgView = kit::ImageView::create();
  _imgView->setTag(kRowMedia);
  _imgView->setContentMode(kit::ContentMode::ScaleAspectFit);
  _imgView->setUserInteractionEnabled(true);
  tap = kit::TapGestureRecognizer::create();
  tap->addTarget(
      kit::weakly(this, [](VideoTableViewCell& self, kit::GestureRecognizer&) { self.didtap(); }));
  _imgView->addGestureRecognizer(tap);
  contentView()->addSubview(_imgView);
  // Fixed once from `width_`. Example: W = 375 gives a 345 × 160 cover.
  kit::LayoutRules::of(*_imgView)
      .width(W - 30)
      .height((W - 30) * 576 / 1242)
      .alignCenterX(_contentLabel)
      .below(_contentLabel, 15);

  // Not clipped: on narrow screens the waiting picture overhangs the cover.
  _placeholder = kit::ImageView::create();
  _placeholder->setTag(kRowPlaceholder);
  _placeholder->setImage(kit::namedImage("placeHolderImage"));
  _imgView->addSubview(_placeholder);
  kit::LayoutRules::of(*_placeholder).width(160).height(160).centerInSuperview();
  _mark = kit::ImageView::create();
  _mark->setTag(kRowMark);
  // The badge takes no touches, so a tap on it reaches the cover's recognizer.
  _mark->setUserInteractionEnabled(false);
  _imgView->addSubview(_mark);
  kit::LayoutRules::of(*_mark).width(30).height(30).centerInSuperview();

  // The footer hangs 15 under the cover.
  buildFooter(_imgView, 15);
}

void VideoTableViewCell::setItem(const kit::Record& item) {
  fillHeader(item);
  // `stillFrame` is false, so an animated cover keeps animating in this list.
  picture_.load(_imgView, _placeholder, ContentRecord::text(item_, "Vide_BigImg"), false);
  _mark->setImage(kit::namedImage("play"));
  fillFooter();
}

void VideoTableViewCell::didtap() {
  // Holds the row alive while the report runs, because the delegate may reload the table.
  auto self = shared_from_this();
  report(CellReport::PlayVideo);
}

void VideoTableViewCell::report(CellReport report) { sendCellReport(delegate_, *this, report); }

void VideoTableViewCell::reportTag(const kit::Json& tagRecord) {
  sendTagReport(delegate_, tagRecord);
}

}  // namespace mirthly
