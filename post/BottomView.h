#pragma once
// The panel along the bottom of the posting screen: the remaining-character count at its top
// right, a one-cell strip showing either the add button or the first listed picture with a
// delete badge, and the caption "发图片" beside the add button. It follows the keyboard without
// ever covering the text, and slides back to rest when the keyboard goes. It knows pictures only
// as local file paths; its owner fills the list, the count and the caption.

#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"
#include "post/BottomViewDelegate.h"

namespace mirthly {

class BottomView : public kit::View,
                   public kit::CollectionViewDataSource,
                   public kit::CollectionViewDelegateFlowLayout {
 public:
  static constexpr const char* kPhotoCellIdentifier = "kPhotoCellIdentifier";
  static constexpr int kTipsTag = 10001;
  static constexpr int kCollectionViewTag = 10002;
  static constexpr int kUploadImageLabTag = 10003;
  // The posting screen's text view: its top and its height.
  static constexpr double kTextTop = 79;
  static constexpr double kTextHeight = 140;
  static constexpr double kRestingHeight = 120;
  static constexpr double kMoveSeconds = 0.3;
  static constexpr double kItemSide = 90;

  // x 0, the given y, the screen width and the given height.
  static std::shared_ptr<BottomView> create(const kit::Rect& frame);
  explicit BottomView(const kit::Rect& frame);

  // The owner is held weakly: a strip that outlives its screen tells no one.
  void setDelegate(std::weak_ptr<BottomViewDelegate> delegate) { delegate_ = std::move(delegate); }

  void setFrame(const kit::Rect& frame) override;
  const kit::Rect& originalFrame() const { return originalFrame_; }
  double textHeight() const { return textHeight_; }
  void setTextHeight(double height);

  // The local picture files; the cell shows the first. Replacing the list redraws the strip;
  // appending to it does not (the owner reloads).
  const std::vector<std::string>& imageArray() const { return imageArray_; }
  void setImageArray(std::vector<std::string> paths);
  void appendImagePath(std::string path) { imageArray_.push_back(std::move(path)); }

  const std::shared_ptr<kit::Label>& tips() const { return tips_; }
  const std::shared_ptr<kit::CollectionView>& collectionView() const { return collectionView_; }
  const std::shared_ptr<kit::Label>& uploadImageLab() const { return uploadImageLab_; }
  const std::shared_ptr<kit::Button>& addBtn() const { return addBtn_; }

  void keyboardWillShow(const kit::Rect& keyboardEnd);
  void keyboardWillHide();

  long numberOfItemsInSection(kit::CollectionView& view, long section) override;
  std::shared_ptr<kit::CollectionViewCell> cellForItemAtIndexPath(
      kit::CollectionView& view, const kit::IndexPath& indexPath) override;
  bool sizeForItemAtIndexPath(kit::CollectionView& view, const kit::IndexPath& indexPath,
                              kit::Size& size) override;

 private:
  void build();
  void addImage();
  void deleteImage(long index);
  void forgetThumbnail();
  void showInCell(kit::CollectionViewCell& cell,
                  const std::vector<std::shared_ptr<kit::View>>& views);
  void buildPictureViews();
  void buildAddButton();
  double convertYToWindow(double y) const;
  double getHeighOfWindow() const;

  std::weak_ptr<BottomViewDelegate> delegate_;
  std::shared_ptr<kit::Label> tips_;
  std::shared_ptr<kit::CollectionView> collectionView_;
  std::shared_ptr<kit::Label> uploadImageLab_;
  std::shared_ptr<kit::Button> addBtn_;
  std::shared_ptr<kit::ImageView> pictureView_;
  std::shared_ptr<kit::Button> badge_;
  std::vector<std::string> imageArray_;
  // The first picture's bytes and the picture decoded from them, kept when the owner empties the
  // list (as every new pick and every post does) until the member deletes the picture: a reload
  // or a new pick of the same bytes decodes nothing.
  std::string thumbnailBytes_;
  kit::ImagePtr thumbnail_;
  double textHeight_ = 0;
  kit::Rect originalFrame_;
  kit::ObserverToken willShow_;
  kit::ObserverToken willHide_;
};

}  // namespace mirthly
