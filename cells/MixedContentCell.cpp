/*
 * Builds the mixed row once in `setup` and refits it for each record in `setItem`. The media box,
 * read strip, badge and strip gap all follow `propType`. Taps on the box go to `didtap`, which
 * plays a GIF, opens the photo viewer, asks for a video, or falls back to `comment`. The row holds
 * a `ListPicture` for the box image and a `GifPlayback` built over the box, badge and waiting
 * picture. Both are reset, or reloaded, on every new record. It also serves the photo viewer and
 * the share sheet from the same record.
 */
#include "cells/MixedContentCell.h"

#include <nlohmann/json.hpp>

#include "cells/RowPart.h"
#include "common/PictureProportions.h"
#include "common/ScreenRegistry.h"
#include "kit/foundation/Strings.h"
#include "kit/foundation/Weakly.h"
#include "kit/layout/LayoutRules.h"
#include "kit/ui/NamedImage.h"
#include "kit/ui/Screen.h"

namespace mirthly {

MixedContentCell::MixedContentCell(kit::TableViewCellStyle style,
                                   const std::string& reuseIdentifier)
    : ContentCell(style, reuseIdentifier, ContentKeys::mixed()) {}

// The box, strip and footer start at zero size or default gaps; `setItem` sets the real sizes for
// each record.
void MixedContentCell::setup() {
  buildHeader(12);
  const auto& content = contentView();

  _imgView = kit::ImageView::create();
  _imgView->setTag(kRowMedia);
  _imgView->setUserInteractionEnabled(true);
  _imgView->setBackgroundColor(kit::Color::fromRGB(242, 242, 242));
  _imgView->setContentMode(kit::ContentMode::ScaleAspectFit);
  content->addSubview(_imgView);
  kit::LayoutRules::of(*_imgView)
      .width(0)
      .height(0)
      .alignCenterX(_contentLabel)
      .below(_contentLabel, 15);

  _placeholder = kit::ImageView::create();
  _placeholder->setTag(kRowPlaceholder);
  _placeholder->setImage(kit::namedImage("placeHolderImage"));
  _imgView->addSubview(_placeholder);
  kit::LayoutRules::of(*_placeholder).width(160).height(160).centerInSuperview();

  readBtn = kit::Button::create(kit::ButtonType::Custom);
  readBtn->setTag(kRowReadButton);
  readBtn->setBackgroundColor(kit::Color::black().withAlpha(0.4));
  readBtn->setTitle("阅读全文", kit::ControlStateNormal);
  readBtn->setTitleColor(kit::Color::fromRGB(248, 248, 248), kit::ControlStateNormal);
  readBtn->setTitleColor(kit::Color::gray(), kit::ControlStateHighlighted);
  readBtn->titleLabel()->setFont(kit::Font::systemFont(14));
  readBtn->setImage(kit::namedImage("reading"), kit::ControlStateNormal);
  readBtn->addTarget(
      kit::weakly(this, [](MixedContentCell& self, kit::Control&) { self.comment(); }),
      kit::ControlEventTouchUpInside);
  _imgView->addSubview(readBtn);
  kit::LayoutRules::of(*readBtn).width(0).height(0).left(0).top(0);

  // The footer hangs under the media box with a gap of 0; `setStripGap` sets the record's gap (0
  // or 15) later.
  buildFooter(_imgView, 0);

  tap = kit::TapGestureRecognizer::create();
  tap->addTarget(
      kit::weakly(this, [](MixedContentCell& self, kit::GestureRecognizer&) { self.didtap(); }));
  _imgView->addGestureRecognizer(tap);

  _mark = kit::ImageView::create();
  _mark->setTag(kRowMark);
  _imgView->addSubview(_mark);
  kit::LayoutRules::of(*_mark).width(30).height(30).centerInSuperview();

  // Badge over the strip, strip over the placeholder.
  _imgView->bringSubviewToFront(readBtn);
  _imgView->bringSubviewToFront(_mark);

  // Created last, once the box, badge and waiting picture it drives all exist.
  gif_ = std::make_shared<GifPlayback>(_imgView, _mark, _placeholder);
}

void MixedContentCell::prepareForReuse() {
  ContentCell::prepareForReuse();
  // A reused row must not keep playing the previous record's GIF.
  gif_->reset();
}

void MixedContentCell::setItem(const kit::Record& item) {
  // Stopped first, before any field below is read from `item_`; `fillHeader(item)` comes before
  // those reads.
  gif_->reset();
  fillHeader(item);

  const double W = width_;
  const std::string type = ContentRecord::text(item_, "propType");
  const std::string bigimg = ContentRecord::text(item_, "bigimg");
  const kit::Size screen = kit::Screen::main().bounds().size;
  const bool picture = type == "图片";
  const bool gif = picture && ContentRecord::isGifPath(bigimg);
  const double width = kit::floatValue(item_, "width");
  const double height = kit::floatValue(item_, "height");
  const bool longPicture = picture && PictureProportions::isLong(width, height, screen);

  // Every record sets the box's mode: a long picture's crop never carries over to the next.
  _imgView->setContentMode(longPicture ? kit::ContentMode::ScaleAspectFill
                                       : kit::ContentMode::ScaleAspectFit);
  // Clipping follows the mode, so a long picture's fill crop stays inside the box.
  _imgView->setClipsToBounds(longPicture);

  if (type == "段子") {
    kit::LayoutRules::of(*_imgView).width(0).height(0);
    kit::LayoutRules::of(*readBtn).width(0).height(0);
    readBtn->setHidden(true);
    kit::LayoutRules::of(*_placeholder).width(0).height(0);
    // With a 0 × 0 box and a gap of 0, the strip sits right under the text.
    setStripGap(0);
    // No picture: an earlier record's load must not land in the empty box.
    picture_.clear(_imgView);
  } else {
    kit::LayoutRules::of(*_placeholder).width(160).height(160);
    double boxHeight;
    if (picture) {
      // A long picture gets a square box (W − 30 on each side). Other pictures keep their own
      // proportions at that width.
      boxHeight = longPicture ? W - 30 : PictureProportions::heightAt(width, height, W - 30);
    } else {
      // Example: W = 375 gives 345 × 576 / 1242 = 160, so the cover is 345 × 160.
      boxHeight = (W - 30) * 576 / 1242;
    }
    kit::LayoutRules::of(*_imgView).width(W - 30).height(boxHeight);
    if (type == "文章") {
      // The strip covers the bottom 35 of the cover; for a 160-high cover its top is at 125.
      kit::LayoutRules::of(*readBtn).width(W - 30).height(35).left(0).top(boxHeight - 35);
    } else {
      kit::LayoutRules::of(*readBtn).width(0).height(0).left(0).top(0);
    }
    // A 0 × 0 button would still draw its title past its edges.
    readBtn->setHidden(type != "文章");
    // `stillFrame` is true, so a GIF shows its first frame until a tap starts `gif_`.
    picture_.load(_imgView, _placeholder, bigimg, true);
    setStripGap(15);
  }

  // A GIF is checked before a long picture, so a long GIF gets the "gif" badge. Only "图片" records
  // can be a GIF or long.
  if (gif) {
    _mark->setImage(kit::namedImage("gif"));
  } else if (longPicture) {
    _mark->setImage(kit::namedImage("long-chart"));
  } else if (type == "视频") {
    _mark->setImage(kit::namedImage("play"));
  } else {
    _mark->setImage(nullptr);
  }

  fillFooter();
}

void MixedContentCell::comment() {
  ContentCell::comment();
  // Refreshes the row, since `comment` can change the item's like and dislike state.
  rereadLikes();
}

void MixedContentCell::didtap() {
  // Keeps the row alive through reports that may reload the table.
  auto self = shared_from_this();
  const std::string type = ContentRecord::text(item_, "propType");
  const std::string bigimg = ContentRecord::text(item_, "bigimg");
  if (type == "图片" && ContentRecord::isGifPath(bigimg)) {
    if (gif_->isPlaying()) {
      // Example: row 4 is playing and reports 3. Every visible row whose tag is not 3 reloads,
      // including row 4 itself.
      reportReload(tag() - 1);
      return;
    }
    // Reports before starting, so every other visible row reloads while this one begins to play.
    reportReload(tag());
    gif_->start(ContentRecord::imageAddress(bigimg));
    return;
  }
  if (type == "图片") {
    const double width = kit::floatValue(item_, "width");
    const double height = kit::floatValue(item_, "height");
    // A picture that is not long ignores the tap. A long one opens a single-image viewer, with
    // this row as its delegate.
    if (PictureProportions::isLong(width, height, kit::Screen::main().bounds().size)) {
      PhotoBrowserAsk ask;
      ask.sourceImagesContainerView = _imgView;
      ask.imageCount = 1;
      ask.currentImageIndex = 0;
      ask.delegate = std::dynamic_pointer_cast<GlimPhotoBrowserDelegate>(self);
      ScreenRegistry::shared().openPhotoBrowser(ask);
    }
    return;
  }
  if (type == "视频") {
    report(CellReport::PlayVideo);
    return;
  }
  // "段子", "文章" and any other type open the item through `comment`.
  comment();
}

std::string MixedContentCell::fullSizeAddress() const {
  // `ExColumn` is split on "|" and the first piece is used. Example: "a.jpg|b.jpg" gives "a.jpg".
  // An empty split gives the image address of "".
  const auto parts = kit::split(ContentRecord::text(item_, "ExColumn"), "|");
  return ContentRecord::imageAddress(parts.empty() ? std::string() : parts[0]);
}

kit::ImagePtr MixedContentCell::placeholderImageForIndex(GlimPhotoBrowser*, long) {
  const kit::ImagePtr& image = _imgView->image();
  // The viewer starts from the first frame of an animated box image; it gets null when the box is
  // empty.
  if (image && image->isAnimated()) return image->images().front();
  return image;
}

std::optional<std::string> MixedContentCell::highQualityImageURLForIndex(GlimPhotoBrowser*, long) {
  return fullSizeAddress();
}

kit::Json MixedContentCell::setShareData() {
  const kit::Json* id = kit::lookup(item_, "id");
  return kit::Json{{"title", ContentRecord::text(item_, "title")},
                   {"id", id ? *id : kit::Json("")},
                   {"imageUrl", fullSizeAddress()}};
}

kit::Json MixedContentCell::setShareCount() {
  const kit::Json* count = kit::lookup(item_, "sharecount");
  // A missing count shares 0.
  return count ? *count : kit::Json(0);
}

}  // namespace mirthly
