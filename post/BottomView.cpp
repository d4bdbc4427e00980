/*
 * A strip that sits at the bottom of the post screen. It holds a count label, a one-item
 * collection view and a caption. The collection view shows either the thumbnail of the first
 * picked path with a delete badge, or an add button. Taps on the add button and the badge go to
 * the weakly held delegate, and setImageArray feeds the paths and reloads. Keyboard notifications
 * move the strip, either onto the keyboard or just below the text, and every setFrame records the
 * frame in originalFrame_, which keyboardWillShow measures against.
 */
#include "post/BottomView.h"

#include <string>

#include "common/ScreenMetrics.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/Weakly.h"
#include "kit/media/ImageData.h"
#include "kit/media/NamedImages.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"

namespace mirthly {

std::shared_ptr<BottomView> BottomView::create(const kit::Rect& frame) {
  // build() calls shared_from_this to hand the view to the collection view, so it may only run
  // once a shared pointer owns the view; create is the way to get that order.
  auto view = std::make_shared<BottomView>(frame);
  view->build();
  return view;
}

BottomView::BottomView(const kit::Rect& frame) : kit::View(frame) {
  // The strip always spans the screen width from x 0 and keeps only the given y and height.
  // Because this goes through the overridden setFrame, originalFrame_ starts out as this frame.
  setFrame(kit::Rect(0, frame.y(), ScreenMetrics::width(), frame.height()));
}

void BottomView::build() {
  const double W = ScreenMetrics::width();

  // The label's right edge is 15 points from the screen's edge: it starts at x = W - 130 and is
  // 115 wide.
  tips_ = kit::Label::create({W - 130, 0, 115, 15});
  tips_->setTextAlignment(kit::TextAlignment::Right);
  tips_->setFont(kit::Font::systemFont(14));
  tips_->setTextColor(kit::Color::fromRGB(151, 151, 151));
  tips_->setText(std::to_string(200));
  tips_->setTag(kTipsTag);
  addSubview(tips_);

  auto layout = std::make_shared<kit::CollectionViewFlowLayout>();
  layout->minimumLineSpacing = 10;
  // This splits the row width left over after 270 points between the gaps; on a 375-point screen
  // that is (375 - 30 - 270) * 0.5 = 37.5.
  layout->minimumInteritemSpacing = (W - 30 - 270) * 0.5;
  layout->scrollDirection = kit::CollectionViewScrollDirection::Vertical;
  collectionView_ = kit::CollectionView::create({15, 15, W - 30, 100}, layout);
  collectionView_->setBackgroundColor(kit::Color::clear());
  collectionView_->registerClass<kit::CollectionViewCell>(kPhotoCellIdentifier);
  collectionView_->setScrollEnabled(false);
  collectionView_->setAlwaysBounceVertical(true);
  collectionView_->setContentSize({W - 30, 400});
  collectionView_->setShowsHorizontalScrollIndicator(false);
  collectionView_->setShowsVerticalScrollIndicator(false);
  // The collection view holds the strip as both its data source and its delegate, which is why
  // create is required.
  auto self = std::static_pointer_cast<BottomView>(shared_from_this());
  collectionView_->setDataSource(self);
  collectionView_->setDelegate(self);
  collectionView_->setTag(kCollectionViewTag);
  addSubview(collectionView_);

  // Inside the strip, so it stands to the right of the add button.
  uploadImageLab_ = kit::Label::create({95, 42, 60, 15});
  uploadImageLab_->setTextAlignment(kit::TextAlignment::Left);
  uploadImageLab_->setFont(kit::Font::systemFont(15));
  uploadImageLab_->setTextColor(kit::Color::fromRGB(188, 188, 188));
  uploadImageLab_->setText("发图片");
  uploadImageLab_->setTag(kUploadImageLabTag);
  collectionView_->addSubview(uploadImageLab_);

  auto& center = kit::NotificationCenter::defaultCenter();
  willShow_ =
      center.addObserver(kit::KeyboardWillShowNotification,
                         kit::weakly(this, [](BottomView& view, const kit::Notification& n) {
                           view.keyboardWillShow(kit::keyboardFrameEnd(n.userInfo));
                         }));
  willHide_ = center.addObserver(kit::KeyboardWillHideNotification,
                                 kit::weakly(this, [](BottomView& view, const kit::Notification&) {
                                   view.keyboardWillHide();
                                 }));
}

void BottomView::setFrame(const kit::Rect& frame) {
  kit::View::setFrame(frame);
  originalFrame_ = frame;
}

void BottomView::setTextHeight(double height) {
  // The stored height is only read by keyboardWillShow when it picks a position; setting it lays
  // nothing out.
  if (height != textHeight_) textHeight_ = height;
}

void BottomView::setImageArray(std::vector<std::string> paths) {
  imageArray_ = std::move(paths);
  // The reload runs cellForItemAtIndexPath again, which reads only the first path.
  collectionView_->reloadData();
}

// --- The one cell ---

long BottomView::numberOfItemsInSection(kit::CollectionView&, long) { return 1; }

bool BottomView::sizeForItemAtIndexPath(kit::CollectionView&, const kit::IndexPath&,
                                        kit::Size& size) {
  size = {kItemSide, kItemSide};
  return true;
}

std::shared_ptr<kit::CollectionViewCell> BottomView::cellForItemAtIndexPath(
    kit::CollectionView& view, const kit::IndexPath& indexPath) {
  auto cell = view.dequeueReusableCellWithReuseIdentifier(kPhotoCellIdentifier, indexPath);
  const long row = indexPath.item();
  // With one item the row is always 0, so any non-empty imageArray_ shows the first picture and an
  // empty one shows the add button.
  if (row >= 0 && static_cast<size_t>(row) < imageArray_.size()) {
    if (!pictureView_) buildPictureViews();
    // A file that cannot be read shows an empty picture with its badge.
    kit::ImagePtr image;
    if (auto bytes = kit::files::readBytes(imageArray_[static_cast<size_t>(row)])) {
      // The file is decoded again only when its bytes differ from the cached ones, or when no
      // thumbnail is cached yet. The second test also covers an empty file, whose bytes match the
      // empty cache.
      if (*bytes != thumbnailBytes_ || !thumbnail_) {
        thumbnail_ = kit::imageWithData(*bytes);
        thumbnailBytes_ = std::move(*bytes);
      }
      image = thumbnail_;
    }
    pictureView_->setImage(std::move(image));
    // The badge's tag carries the row, and the badge's target passes that tag to deleteImage as
    // the index.
    badge_->setTag(static_cast<int>(row));
    showInCell(*cell, {pictureView_, badge_});
  } else {
    if (!addBtn_) buildAddButton();
    showInCell(*cell, {addBtn_});
  }
  return cell;
}

// The cell's views are made once and moved between reloads: a reload happens on every pick and
// every post, and a new button has to be laid out again.
void BottomView::showInCell(kit::CollectionViewCell& cell,
                            const std::vector<std::shared_ptr<kit::View>>& views) {
  auto content = cell.contentView();
  // When the same views already sit in the same order, nothing is moved and nothing has to be laid
  // out again.
  if (content->subviews() == views) return;
  // The list is copied first because removeFromSuperview changes the subview list during the loop.
  for (const auto& subview : std::vector(content->subviews())) subview->removeFromSuperview();
  for (const auto& subview : views) content->addSubview(subview);
}

void BottomView::buildPictureViews() {
  // The cell gets its frame after cellForItemAtIndexPath; its size is the one item size.
  pictureView_ = kit::ImageView::create({0, 10, kItemSide - 10, kItemSide - 10});
  pictureView_->setUserInteractionEnabled(true);
  pictureView_->setClipsToBounds(true);
  pictureView_->setContentMode(kit::ContentMode::ScaleAspectFill);
  badge_ = kit::Button::create(kit::ButtonType::Custom, {70, 5, 20, 20});
  badge_->setBackgroundImage(kit::imageNamed("delete"));
  badge_->addTarget(
      kit::weakly(this,
                  [](BottomView& strip, kit::Control& sender) { strip.deleteImage(sender.tag()); }),
      kit::ControlEventTouchUpInside);
}

void BottomView::buildAddButton() {
  addBtn_ = kit::Button::create(kit::ButtonType::Custom, {0, 10, kItemSide - 10, kItemSide - 10});
  addBtn_->setBackgroundImage(kit::imageNamed("append"));
  addBtn_->addTarget(kit::weakly(this, [](BottomView& strip, kit::Control&) { strip.addImage(); }),
                     kit::ControlEventTouchUpInside);
}

void BottomView::forgetThumbnail() {
  thumbnailBytes_.clear();
  thumbnail_.reset();
}

void BottomView::addImage() {
  if (auto delegate = delegate_.lock()) delegate->selectImage();
}

void BottomView::deleteImage(long index) {
  // This holds the strip alive in case the delegate drops its last reference during the callback.
  auto keep = shared_from_this();
  if (auto delegate = delegate_.lock()) delegate->deleteImageAtIndex(index);
  uploadImageLab_->setHidden(false);
  // An index out of range removes nothing, but the strip still reloads.
  if (index >= 0 && static_cast<size_t>(index) < imageArray_.size()) {
    imageArray_.erase(imageArray_.begin() + index);
  }
  // Once no picture remains, the cached bytes and image are dropped so that the next pick decodes
  // afresh.
  if (imageArray_.empty()) forgetThumbnail();
  collectionView_->reloadData();
}

// --- Keyboard ---

double BottomView::convertYToWindow(double y) const {
  auto parent = superview();
  // The frame is in the superview's coordinates, so the point is converted through the superview
  // (a nullptr target means the window). Without a superview, y is returned unchanged.
  return parent ? parent->convertPointTo({0, y}, nullptr).y : y;
}

double BottomView::getHeighOfWindow() const {
  if (kit::Window* w = window()) return w->frame().height();
  return ScreenMetrics::height();
}

void BottomView::keyboardWillShow(const kit::Rect& keyboard) {
  // originalFrame_ is the last frame set, animated ones included. A strip whose bottom in the
  // window lies above the keyboard's top is left where it is.
  if (convertYToWindow(originalFrame_.maxY()) < keyboard.y()) return;
  // Despite its name, W here is the window's height.
  const double W = getHeighOfWindow();
  const double h = frame().height();
  kit::View::animate(kMoveSeconds, [&] {
    // The test asks whether the text's bottom would pass the strip's top once the strip rests on
    // the keyboard. For example, with W = 667, a 216-point keyboard and h = 100, that top is at
    // 351.
    if (kTextTop + textHeight_ > W - keyboard.height() - h) {
      // The text would run under a strip resting on the keyboard: sit just below the text.
      kit::Rect moved = frame();
      // A text shorter than kTextHeight puts the strip right under the text; a taller one puts it
      // at y 219.
      moved.origin.y = textHeight_ < kTextHeight ? kTextTop + textHeight_ : 219;
      setFrame(moved);
    } else {
      // Grows to 140 on the keyboard, so its lowest 20 points lie behind it, as the app always
      // did; the count and the strip stay in view.
      setFrame({0, W - keyboard.height() - h, frame().width(), 140});
    }
  });
}

void BottomView::keyboardWillHide() {
  kit::View::animate(kMoveSeconds, [&] {
    // Whatever frame the strip had before, it returns to the bottom of the screen at full width
    // and kRestingHeight.
    setFrame({0, ScreenMetrics::height() - kRestingHeight, ScreenMetrics::width(), kRestingHeight});
  });
}

}  // namespace mirthly
