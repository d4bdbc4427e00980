/*
 * Drives the picker grid. viewDidLoad reads the library's assets once, drops checks on pictures no
 * longer present, builds a collection view with this controller as data source and delegate, and
 * adds the bar buttons. Cells are filled from assets_ and selected_ by identifier. Thumbnails are
 * made on a global queue and stored in thumbnails_ on the main queue. Each tap in multiple
 * selection goes through toggle, which refreshes the visible checks and the done button.
 */
#include "kit/media/PhotoPickerController.h"

#include <algorithm>
#include <cmath>

#include "kit/foundation/Dispatch.h"
#include "kit/foundation/Weakly.h"
#include "kit/media/PhotoPickerCell.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Font.h"
#include "kit/ui/GraphicsContext.h"
#include "kit/ui/NavigationController.h"

namespace kit {

namespace {

constexpr const char* kCellIdentifier = "PhotoPickerCell";
constexpr int kColumns = 4;
constexpr double kSpacing = 2;

// A white-titled 50 by 44 button for the navigation bar; when disabled its title turns
// half-transparent, which is how the done button shows a count out of range.
std::shared_ptr<Button> barButton(const std::string& title) {
  auto button = Button::create(ButtonType::Custom, {0, 0, 50, 44});
  button->setTitle(title, ControlStateNormal);
  button->setTitleColor(Color::white(), ControlStateNormal);
  button->setTitleColor(Color::lightGray(), ControlStateHighlighted);
  button->setTitleColor(Color::white().withAlpha(0.5), ControlStateDisabled);
  button->titleLabel()->setFont(Font::systemFont(16));
  return button;
}

// A square thumbnail of `side` points at the screen's scale, the picture filling it.
ImagePtr makeThumbnail(const ImagePtr& image, double side) {
  if (!image) return nullptr;
  const Size size = image->size();
  // A zero or negative side would divide by zero below, so such a picture yields no thumbnail.
  if (size.width <= 0 || size.height <= 0) return nullptr;
  // The larger ratio makes the shorter side fill the square while the longer side overflows,
  // centred and cut off at the context's edges. Example: 400 by 200 into 78 gives fill 0.39, so
  // the picture is 156 by 78, drawn at x = -39.
  const double fill = std::max(side / size.width, side / size.height);
  const double w = size.width * fill, h = size.height * fill;
  ImageContext context({side, side}, false, 0);
  context.context().drawImage(*image, {(side - w) / 2, (side - h) / 2, w, h});
  return context.image();
}

}  // namespace

PhotoPickerController::PhotoPickerController(AssetsLibrary library)
    : library_(std::move(library)) {}

std::shared_ptr<PhotoPickerController> PhotoPickerController::create(AssetsLibrary library) {
  return std::make_shared<PhotoPickerController>(std::move(library));
}

// Replaces any earlier choice. Before the view loads, only selected_ changes, and viewDidLoad
// later prunes it to the assets present in the album.
void PhotoPickerController::setSelectedAssets(const std::vector<Asset>& assets) {
  preselected_ = assets;
  selected_.clear();
  for (const Asset& a : assets) selected_.insert(a.identifier);
  if (isViewLoaded()) {
    updateChecks();
    updateDoneButton();
  }
}

// Walks assets_ rather than selected_, so the result follows album order and holds full asset
// records; it is empty until viewDidLoad fills assets_.
std::vector<Asset> PhotoPickerController::selectedAssets() const {
  std::vector<Asset> result;
  for (const Asset& a : assets_) {
    if (selected_.count(a.identifier)) result.push_back(a);
  }
  return result;
}

void PhotoPickerController::viewDidLoad() {
  setTitle("照片");
  view()->setBackgroundColor(Color::white());
  assets_ = library_.assets();
  // Only pictures still in the album stay checked.
  std::set<std::string> present;
  for (const Asset& a : assets_) present.insert(a.identifier);
  // erase returns the following iterator, so the loop advances either way without touching an
  // erased node.
  for (auto it = selected_.begin(); it != selected_.end();) {
    it = present.count(*it) ? std::next(it) : selected_.erase(it);
  }

  auto layout = std::make_shared<CollectionViewFlowLayout>();
  layout->minimumInteritemSpacing = kSpacing;
  layout->minimumLineSpacing = kSpacing;
  collectionView_ = CollectionView::create(view()->bounds(), layout);
  collectionView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  collectionView_->setBackgroundColor(Color::white());
  collectionView_->registerClass<PhotoPickerCell>(kCellIdentifier);
  // shared_from_this requires that the controller is already owned by a shared_ptr, as create
  // makes it.
  auto self = std::static_pointer_cast<PhotoPickerController>(shared_from_this());
  collectionView_->setDataSource(std::static_pointer_cast<CollectionViewDataSource>(self));
  collectionView_->setDelegate(std::static_pointer_cast<CollectionViewDelegate>(self));
  view()->addSubview(collectionView_);

  if (showsCancelButton_) {
    cancelButton_ = barButton("取消");
    cancelButton_->addTarget(
        weakly(self, [](PhotoPickerController& picker, Control&) { picker.cancel(); }),
        ControlEventTouchUpInside);
    navigationItem()->setLeftBarButtonItem(BarButtonItem::withCustomView(cancelButton_));
  }
  if (allowsMultipleSelection_) {
    doneButton_ = barButton("完成");
    doneButton_->addTarget(
        weakly(self, [](PhotoPickerController& picker, Control&) { picker.finish(); }),
        ControlEventTouchUpInside);
    navigationItem()->setRightBarButtonItem(BarButtonItem::withCustomView(doneButton_));
    // Sets the initial enabled state from any selection given before loading.
    updateDoneButton();
  }
}

void PhotoPickerController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // Under a translucent bar the grid starts below it, as the toolkit adjusts a scroll view's
  // insets for a screen that reaches under its bars.
  auto navigation = navigationController();
  // top stays 0 when there is no navigation controller or when the bar is hidden or opaque.
  double top = 0;
  if (navigation && !navigation->isNavigationBarHidden() &&
      navigation->navigationBar()->isTranslucent()) {
    top = navigation->navigationBar()->frame().maxY();
  }
  EdgeInsets insets = collectionView_->contentInset();
  // The offset is reset only when the inset changes, so reappearing under the same bar keeps the
  // scroll position; an offset of -top puts the first row just below the bar.
  if (insets.top != top) {
    insets.top = top;
    collectionView_->setContentInset(insets);
    collectionView_->setContentOffset({0, -top});
  }
}

long PhotoPickerController::numberOfItemsInSection(CollectionView&, long) {
  return static_cast<long>(assets_.size());
}

bool PhotoPickerController::sizeForItemAtIndexPath(CollectionView& view, const IndexPath&,
                                                   Size& size) {
  // Four columns with three gaps between them, rounded down. Example: a 320-point-wide grid gives
  // floor((320 - 6) / 4) = 78.
  const double side = std::floor((view.bounds().width() - kSpacing * (kColumns - 1)) / kColumns);
  size = {side, side};
  return true;
}

std::shared_ptr<CollectionViewCell> PhotoPickerController::cellForItemAtIndexPath(
    CollectionView& view, const IndexPath& indexPath) {
  auto cell = std::static_pointer_cast<PhotoPickerCell>(
      view.dequeueReusableCellWithReuseIdentifier(kCellIdentifier, indexPath));
  // An out-of-range item or a failed dequeue returns the cell untouched rather than indexing past
  // the end of assets_.
  if (!cell || indexPath.item() < 0 || indexPath.item() >= static_cast<long>(assets_.size())) {
    return cell;
  }
  const Asset& asset = assets_[static_cast<size_t>(indexPath.item())];
  cell->setAssetIdentifier(asset.identifier);
  cell->setChecked(selected_.count(asset.identifier) > 0);
  // A cached thumbnail shows at once. Otherwise a load starts, and the cell keeps the empty
  // picture that prepareForReuse left until the load finds the cell by identifier.
  auto it = thumbnails_.find(asset.identifier);
  if (it != thumbnails_.end()) {
    cell->setThumbnail(it->second);
  } else {
    Size size;
    sizeForItemAtIndexPath(view, indexPath, size);
    loadThumbnail(asset, size.width);
  }
  return cell;
}

// Pictures are decoded and shrunk off the main thread; the grid shows each when it arrives.
void PhotoPickerController::loadThumbnail(const Asset& asset, double side) {
  // loading_ holds the identifiers already in flight, so scrolling a cell out and back in starts
  // only one load.
  if (!loading_.insert(asset.identifier).second) return;
  std::weak_ptr<PhotoPickerController> weak =
      std::static_pointer_cast<PhotoPickerController>(shared_from_this());
  // The asset is captured by copy and the picker only weakly, so a closed picker is not kept alive
  // by pending loads, and the main-queue step drops its result if the picker is gone.
  dispatch::global().async([weak, asset, side] {
    ImagePtr thumbnail = makeThumbnail(asset.fullResolutionImage(), side);
    dispatch::main().async([weak, id = asset.identifier, thumbnail] {
      auto picker = weak.lock();
      if (!picker) return;
      picker->loading_.erase(id);
      picker->thumbnails_[id] = thumbnail;
      // Only visible cells whose identifier still matches get the picture; cells shown later take
      // it from thumbnails_.
      for (const auto& cell : picker->collectionView_->visibleCells()) {
        auto photo = std::static_pointer_cast<PhotoPickerCell>(cell);
        if (photo->assetIdentifier() == id) photo->setThumbnail(thumbnail);
      }
    });
  });
}

void PhotoPickerController::didSelectItemAtIndexPath(CollectionView&, const IndexPath& indexPath) {
  if (indexPath.item() < 0 || indexPath.item() >= static_cast<long>(assets_.size())) return;
  const Asset& asset = assets_[static_cast<size_t>(indexPath.item())];
  // With single selection, a tap hands the asset over at once and checks nothing.
  if (!allowsMultipleSelection_) {
    if (auto delegate = delegate_.lock()) delegate->didSelectAsset(*this, asset);
    return;
  }
  toggle(asset);
}

void PhotoPickerController::toggle(const Asset& asset) {
  // An erase count of 0 means the asset was unchecked, so the tap adds it; otherwise the erase
  // itself unchecks it. With a maximum of one, the check moves; at a larger maximum already
  // reached (3 of 3) the tap is ignored.
  if (selected_.erase(asset.identifier) == 0) {
    if (maximumSelection_ == 1) {
      selected_.clear();
    } else if (maximumSelection_ > 0 && selected_.size() >= maximumSelection_) {
      return;
    }
    selected_.insert(asset.identifier);
  }
  updateChecks();
  updateDoneButton();
}

void PhotoPickerController::updateChecks() {
  if (!collectionView_) return;
  for (const auto& cell : collectionView_->visibleCells()) {
    auto photo = std::static_pointer_cast<PhotoPickerCell>(cell);
    photo->setChecked(selected_.count(photo->assetIdentifier()) > 0);
  }
}

void PhotoPickerController::updateDoneButton() {
  if (!doneButton_) return;
  const size_t n = selected_.size();
  // With the defaults (minimum 1, maximum 0), any nonzero count enables the button.
  doneButton_->setEnabled(n >= minimumSelection_ &&
                          (maximumSelection_ == 0 || n <= maximumSelection_));
}

void PhotoPickerController::finish() {
  const std::vector<Asset> picked = selectedAssets();
  // The minimum is checked again here as well as by the button's state; the delegate does the
  // dismissing.
  if (picked.size() < minimumSelection_) return;
  if (auto delegate = delegate_.lock()) delegate->didFinishPickingAssets(*this, picked);
}

void PhotoPickerController::cancel() {
  auto delegate = delegate_.lock();
  // A delegate returning true has handled the cancel. With no delegate, or a false result, the
  // picker dismisses itself with animation.
  if (delegate && delegate->didCancel(*this)) return;
  dismissViewControllerAnimated(true);
}

}  // namespace kit
