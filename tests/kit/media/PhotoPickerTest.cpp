// The photo picker screen driven by touches: the album's pictures in a grid, checks, done and
// cancel, and single selection.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "TestPictures.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/RunLoop.h"
#include "kit/media/ImageData.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/media/PhotoPickerCell.h"
#include "kit/media/PhotoPickerController.h"
#include "kit/testing/TestHome.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Window.h"

namespace {

// Stores every delegate callback so the tests can check what the picker reported and how often;
// didCancel returns `handlesCancel`, which these tests leave at true.
class RecordingDelegate : public kit::PhotoPickerControllerDelegate {
 public:
  // One entry per call to didFinishPickingAssets, in call order, each holding that call's asset
  // list.
  std::vector<std::vector<kit::Asset>> finished;
  std::vector<kit::Asset> selected;
  int cancels = 0;
  bool handlesCancel = true;
  void didFinishPickingAssets(kit::PhotoPickerController&,
                              const std::vector<kit::Asset>& assets) override {
    finished.push_back(assets);
  }
  void didSelectAsset(kit::PhotoPickerController&, const kit::Asset& asset) override {
    selected.push_back(asset);
  }
  bool didCancel(kit::PhotoPickerController&) override {
    ++cancels;
    return handlesCancel;
  }
};

// Each test gets a fresh test home whose picture folder holds three files. The shared album is
// pointed at that folder before any picker or AssetsLibrary reads it.
class PhotoPickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    album_ = home_.path() / "Pictures" / "Mirthly";
    // The shared album is set before its directory exists. The files are written after it.
    kit::PhotoAlbum::shared().setFolder(album_);
    ASSERT_TRUE(kit::files::createDirectories(album_));
    // Three formats with sizes the tests can tell apart: a 30 x 30 GIF of 3 frames, a 60 x 40 PNG
    // and a 40 x 80 JPEG at quality 0.9.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"IMG_0001.GIF", mediatest::makeSolidGif(30, 3)},
        {"IMG_0002.PNG", *kit::PNGRepresentation(mediatest::makePatternImage(60, 40))},
        {"IMG_0003.JPG", *kit::JPEGRepresentation(mediatest::makePatternImage(40, 80), 0.9)},
    };
    // Each file gets its own modification time, 10, 9 and 8 minutes ago for i = 0, 1, 2, so no two
    // pictures share a timestamp. The tests expect item 0 to be the GIF and item 2 the JPEG.
    const auto now = std::filesystem::file_time_type::clock::now();
    for (size_t i = 0; i < files.size(); ++i) {
      ASSERT_TRUE(kit::files::writeAtomically(album_ / files[i].first, files[i].second));
      std::filesystem::last_write_time(album_ / files[i].first,
                                       now - std::chrono::minutes(10 - static_cast<int>(i)));
    }
  }
  // Clears the shared album's folder so no later test reads this test's home.
  void TearDown() override { kit::PhotoAlbum::shared().setFolder({}); }

  // Shows the picker inside a navigation controller and waits for its thumbnails.
  void show(const std::shared_ptr<kit::PhotoPickerController>& picker) {
    picker->setDelegate(delegate_);
    window_->setRootViewController(kit::NavigationController::create(picker));
    window_->makeKeyAndVisible();
    window_->layoutPass();
    // Layout alone does not finish loading. This waits until there is one visible cell per asset
    // and every cell has a thumbnail, then fails the test if that has not happened within the
    // limit of 10.
    ASSERT_TRUE(kit::RunLoop::main().runUntil(
        [&] {
          auto cells = picker->collectionView()->visibleCells();
          if (cells.size() != picker->assets().size()) return false;
          for (const auto& cell : cells) {
            // Assumes every visible cell in the grid is a PhotoPickerCell.
            if (!std::static_pointer_cast<kit::PhotoPickerCell>(cell)->thumbnail()) return false;
          }
          return true;
        },
        10));
  }
  // Looks up item `item` of section 0, the only section these tests address.
  std::shared_ptr<kit::PhotoPickerCell> cell(kit::PhotoPickerController& picker, long item) {
    return std::static_pointer_cast<kit::PhotoPickerCell>(
        picker.collectionView()->cellForItemAtIndexPath(kit::IndexPath::indexPathForItem(item, 0)));
  }

  kit::testing::TestHome home_;
  std::filesystem::path album_;
  // Members are built in declaration order, so window_ exists before touches_ binds to it. Moving
  // touches_ above window_ would dereference an empty pointer.
  std::shared_ptr<kit::Window> window_ = kit::Window::create();
  kit::testing::TouchDriver touches_{*window_};
  std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
};

TEST_F(PhotoPickerTest, OnePictureIsCheckedAndHandedOverWithItsLibraryAddress) {
  auto picker = kit::PhotoPickerController::create();
  picker->setAllowsMultipleSelection(true);
  // Minimum and maximum of 1 with multiple selection on: one check at most, and Done works only
  // while exactly one is set.
  picker->setMinimumNumberOfSelection(1);
  picker->setMaximumNumberOfSelection(1);
  const std::vector<kit::Asset> all = kit::AssetsLibrary().assets();
  ASSERT_EQ(all.size(), 3u);
  // Preselects the oldest picture, which appears as item 0.
  picker->setSelectedAssets({all[0]});
  show(picker);

  EXPECT_EQ(picker->title(), "照片");
  // Converts the cell's bounds to window coordinates (nullptr target) and expects its top at 64 or
  // lower.
  EXPECT_GE(cell(*picker, 0)->convertRectTo(cell(*picker, 0)->bounds(), nullptr).y(), 64)
      << "the grid starts below the navigation bar";
  EXPECT_TRUE(cell(*picker, 0)->isChecked()) << "the pre-selection shows checked";
  EXPECT_TRUE(picker->doneButton()->isEnabled());

  // With a maximum of 1, checking item 2 clears item 0 instead of being refused.
  touches_.tap(*cell(*picker, 2));  // the check moves: at most one picture
  EXPECT_FALSE(cell(*picker, 0)->isChecked());
  EXPECT_TRUE(cell(*picker, 2)->isChecked());
  touches_.tap(*picker->doneButton());
  ASSERT_EQ(delegate_->finished.size(), 1u);
  ASSERT_EQ(delegate_->finished[0].size(), 1u);
  const kit::Asset& picked = delegate_->finished[0][0];
  // The address is built from the asset's identifier and the JPEG's extension.
  EXPECT_EQ(picked.url(), "assets-library://asset/asset.JPG?id=" + picked.identifier + "&ext=JPG");
  // The 40 x 80 size confirms item 2 is the JPEG written third.
  EXPECT_EQ(picked.fullResolutionImage()->size(), (kit::Size{40, 80}));

  // Unchecking leaves 0 selected, below the minimum of 1. Done turns disabled, and tapping it adds
  // nothing to `finished`.
  touches_.tap(*cell(*picker, 2));  // unchecked: fewer than the minimum
  EXPECT_FALSE(cell(*picker, 2)->isChecked());
  EXPECT_FALSE(picker->doneButton()->isEnabled());
  touches_.tap(*picker->doneButton());
  EXPECT_EQ(delegate_->finished.size(), 1u);
  // In multiple-selection mode, taps check cells but never call didSelectAsset.
  EXPECT_TRUE(delegate_->selected.empty());
}

TEST_F(PhotoPickerTest, SingleSelectionAndCancel) {
  // The default picker uses single selection. It has no Done button, and a tap reports the asset
  // at once through didSelectAsset without calling didFinishPickingAssets.
  auto picker = kit::PhotoPickerController::create();
  show(picker);
  EXPECT_FALSE(picker->doneButton());
  touches_.tap(*cell(*picker, 0));
  ASSERT_EQ(delegate_->selected.size(), 1u);
  EXPECT_EQ(delegate_->selected[0].format, kit::ImageFormat::GIF);
  EXPECT_TRUE(delegate_->finished.empty());

  touches_.tap(*picker->cancelButton());
  EXPECT_EQ(delegate_->cancels, 1);
}

TEST_F(PhotoPickerTest, PicturesRemovedFromTheAlbumAreNotPreselected) {
  const std::vector<kit::Asset> all = kit::AssetsLibrary().assets();
  // Deletes the PNG's file before the picker is made. Preselecting that asset then checks nothing
  // and leaves Done disabled.
  ASSERT_TRUE(kit::files::remove(all[1].path));
  auto picker = kit::PhotoPickerController::create();
  picker->setAllowsMultipleSelection(true);
  picker->setMaximumNumberOfSelection(1);
  picker->setSelectedAssets({all[1]});
  show(picker);
  EXPECT_EQ(picker->assets().size(), 2u);
  EXPECT_TRUE(picker->selectedAssets().empty());
  EXPECT_FALSE(picker->doneButton()->isEnabled());
}

}  // namespace
