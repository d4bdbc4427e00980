#pragma once
// The full-screen photo viewer a long picture opens: it zooms out of the row's picture, shows
// the full-size picture page by page (double tap and pinch zoom a page), saves the picture to the
// album, shares it, and on a tap zooms back into the row's picture and goes.
//
//   auto browser = GlimPhotoBrowser::create();
//   browser->setSourceImagesContainerView(row->imageView());
//   browser->setImageCount(1);
//   browser->setCurrentImageIndex(0);
//   browser->setDelegate(row);
//   browser->show();

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/GlimPhotoBrowserDelegate.h"
#include "common/ScreenRegistry.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Values.h"
#include "kit/ui/Image.h"
#include "kit/ui/ScrollView.h"

namespace kit {
class Button;
class ImageView;
class Label;
class TapGestureRecognizer;
}  // namespace kit

namespace mirthly {

class GlimBrowserImageView;
class ShareSession;

class GlimPhotoBrowser : public kit::View, public kit::ScrollViewDelegate {
 public:
  static constexpr const char* kSaveFailed = " >_< 保存失败 ";
  static constexpr const char* kSaved = " ^_^ 保存成功 ";
  static constexpr double kAnimationSeconds = 0.4;
  static constexpr double kPageResetSeconds = 0.5;
  static constexpr double kPageGap = 20;

  static std::shared_ptr<GlimPhotoBrowser> create();
  // Makes the viewer what a long-picture row opens.
  static void registerAsOpener();
  static std::shared_ptr<GlimPhotoBrowser> open(const PhotoBrowserAsk& ask);

  void setSourceImagesContainerView(std::weak_ptr<kit::View> view) { source_ = std::move(view); }
  void setImageCount(long count) { imageCount_ = count < 1 ? 1 : count; }
  void setCurrentImageIndex(long index) { currentImageIndex_ = index; }
  void setDelegate(std::weak_ptr<GlimPhotoBrowserDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  long currentImageIndex() const { return currentImageIndex_; }

  // Over every screen of the key window, with the status bar hidden.
  void show();

  void didMoveToSuperview() override;
  void layoutSubviews() override;
  void scrollViewDidScroll(kit::ScrollView& scrollView) override;

  void save();
  void share();
  void back();

 private:
  void setupScrollView();
  void setupToolbars();
  void setupImageOfImageViewForIndex(long index);
  void showFirstImage();
  void tapClose(GlimBrowserImageView& page);
  static void showNotice(const std::string& text);
  // One save, from the tap to the album's answer: it needs nothing of the viewer but the page it
  // may take downloaded bytes from.
  struct SaveRun {
    bool gif = false;
    std::shared_ptr<kit::View> spinner;  // in the key window until the save ends; may be null
    std::weak_ptr<GlimBrowserImageView> page;
  };
  static std::shared_ptr<kit::View> startSpinner();
  // The picture to save, once read (and, unless it is a GIF, decoded) off the main thread: from
  // the disk cache, else from what the page downloaded.
  static void saveFound(const SaveRun& run, const kit::ImagePtr& image,
                        const std::optional<std::string>& data, bool fromDisk);
  static void finishSave(const std::shared_ptr<kit::View>& spinner,
                         const std::optional<std::string>& error);
  std::shared_ptr<GlimBrowserImageView> page(long index) const;
  kit::Rect sourceRectInSelf() const;
  void dismissed();

  std::weak_ptr<kit::View> source_;
  std::weak_ptr<GlimPhotoBrowserDelegate> delegate_;
  long imageCount_ = 1;
  long currentImageIndex_ = 0;
  bool built_ = false;
  bool hasShowedFirstView_ = false;
  bool closing_ = false;

  // The delegate's share data, held by reference so this header needs no JSON definition.
  kit::Record dict_ = kit::makeRecord();
  std::shared_ptr<kit::ScrollView> scrollView_;
  std::vector<std::shared_ptr<GlimBrowserImageView>> pages_;
  std::vector<bool> loaded_;
  std::vector<bool> resetting_;
  std::shared_ptr<kit::Button> saveButton_;
  std::shared_ptr<kit::Button> shareButton_;
  std::shared_ptr<kit::Button> backButton_;
  std::shared_ptr<kit::Label> caption_;
  // A dark band under the caption and the buttons: white text stays readable over a white
  // picture.
  std::shared_ptr<kit::View> toolbarBacking_;
  std::shared_ptr<ShareSession> share_;
  kit::ObserverToken windowFrame_;
};

}  // namespace mirthly
