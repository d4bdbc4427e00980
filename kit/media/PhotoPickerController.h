#pragma once
// The photo picker: a screen listing the album's pictures in a grid, to be shown inside a
// navigation controller. With multiple selection on, taps check pictures (up to the maximum; with
// a maximum of one a tap moves the check) and "完成" hands the checked asset records to the
// delegate once at least the minimum is checked; with it off, a tap hands over that one picture.
// "取消" cancels. The delegate dismisses the picker.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kit/media/Asset.h"
#include "kit/media/AssetsLibrary.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/ViewController.h"

namespace kit {

class PhotoPickerController;

class PhotoPickerControllerDelegate {
 public:
  virtual ~PhotoPickerControllerDelegate() = default;
  // Multiple selection: the checked pictures, in album order.
  virtual void didFinishPickingAssets(PhotoPickerController& picker,
                                      const std::vector<Asset>& assets) = 0;
  // Single selection: the tapped picture.
  virtual void didSelectAsset(PhotoPickerController& /*picker*/, const Asset& /*asset*/) {}
  // "取消"; false (not handled) lets the picker dismiss itself.
  virtual bool didCancel(PhotoPickerController& /*picker*/) { return false; }
};

class PhotoPickerController : public ViewController,
                              public CollectionViewDataSource,
                              public CollectionViewDelegateFlowLayout {
 public:
  explicit PhotoPickerController(AssetsLibrary library = {});
  static std::shared_ptr<PhotoPickerController> create(AssetsLibrary library = {});

  void setDelegate(std::weak_ptr<PhotoPickerControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  void setShowsCancelButton(bool shows) { showsCancelButton_ = shows; }
  void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
  void setMinimumNumberOfSelection(size_t count) { minimumSelection_ = count; }
  void setMaximumNumberOfSelection(size_t count) { maximumSelection_ = count; }
  // Pictures checked when the grid opens (those still in the album).
  void setSelectedAssets(const std::vector<Asset>& assets);
  std::vector<Asset> selectedAssets() const;

  const std::vector<Asset>& assets() const { return assets_; }
  const std::shared_ptr<CollectionView>& collectionView() const { return collectionView_; }
  const std::shared_ptr<Button>& cancelButton() const { return cancelButton_; }
  const std::shared_ptr<Button>& doneButton() const { return doneButton_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  long numberOfItemsInSection(CollectionView& view, long section) override;
  std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& view,
                                                             const IndexPath& indexPath) override;
  bool sizeForItemAtIndexPath(CollectionView& view, const IndexPath& indexPath,
                              Size& size) override;
  void didSelectItemAtIndexPath(CollectionView& view, const IndexPath& indexPath) override;

 private:
  void toggle(const Asset& asset);
  void updateChecks();
  void updateDoneButton();
  void finish();
  void cancel();
  void loadThumbnail(const Asset& asset, double side);

  AssetsLibrary library_;
  std::vector<Asset> assets_;
  std::weak_ptr<PhotoPickerControllerDelegate> delegate_;
  bool showsCancelButton_ = true;
  bool allowsMultipleSelection_ = false;
  size_t minimumSelection_ = 1;
  size_t maximumSelection_ = 0;  // 0: no limit
  std::set<std::string> selected_;
  std::vector<Asset> preselected_;
  std::map<std::string, ImagePtr> thumbnails_;
  std::set<std::string> loading_;
  std::shared_ptr<CollectionView> collectionView_;
  std::shared_ptr<Button> cancelButton_;
  std::shared_ptr<Button> doneButton_;
};

}  // namespace kit
