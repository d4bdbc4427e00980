#pragma once
// One page of the photo viewer: a zoomable scroll view around the picture. The picture fills the
// width; a short one sits in the middle, a tall one scrolls. A full-size picture that is not in
// the disk cache is downloaded under a waiting ring, with the placeholder shown meanwhile; the
// bytes it came as are kept so the viewer can save exactly what is on screen.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/media/ImageDownloader.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ScrollView.h"

namespace mirthly {

class GlimWaitingView;

class GlimBrowserImageView : public kit::ScrollView {
 public:
  static constexpr double kMinimumScale = 0.5;
  static constexpr double kMaximumScale = 2;
  static constexpr double kDoubleTapZoomSeconds = 0.5;
  static constexpr const char* kLoadFailed = "图片加载失败";

  explicit GlimBrowserImageView(const kit::Rect& frame);
  ~GlimBrowserImageView() override;
  static std::shared_ptr<GlimBrowserImageView> create(const kit::Rect& frame = {});

  // The placeholder, then the disk cache's picture once it is decoded on the image loader's
  // threads, or, when the disk cache has none, the picture downloaded from `url`.
  void setImageWithURL(const std::string& url, const kit::ImagePtr& placeholder);
  void setImage(const kit::ImagePtr& image);
  kit::ImagePtr image() const { return imageView_->image(); }
  const std::shared_ptr<kit::ImageView>& imageView() const { return imageView_; }

  // Whether the page is zoomed away from 1 (within a hair, as animations land on 1 exactly).
  bool isScaled() const;
  // Zooms to `scale` over 0.5 s. Zoomed in, the picture shows from its top, centred across;
  // back at 1, the page is where it was scrolled to before the zoom.
  void doubleTapToZoomWithScale(double scale);
  // Back to scale 1 at once, where the page was scrolled to before the zoom.
  void eliminateScale();

  // The bytes of the full-size picture this page downloaded itself (nullopt: none).
  const std::optional<std::string>& downloadedData() const { return downloadedData_; }
  bool isLoading() const { return lookingOnDisk_ || task_ != nullptr; }

  void layoutSubviews() override;

 protected:
  // A pinch moves freely until it has passed 0.5 or 2; from there only back towards them.
  double clampScale(double scale) const override;

 private:
  class Zoom;
  // Where a zoomed picture rests: a picture smaller than the page in the middle of it (a tall
  // one at the top), a larger one from the content's top left.
  void placeZoomedPicture();
  // Puts the page back where it was scrolled to before the zoom, once it is at 1.
  void returnToOffsetUnderZoom(kit::Point offset);
  void download(const std::string& url);
  void finishDownload(const kit::ImagePtr& image, const std::string& data, bool failed);

  std::shared_ptr<kit::ImageView> imageView_;
  std::shared_ptr<Zoom> zoom_;
  std::shared_ptr<GlimWaitingView> waitingView_;
  std::shared_ptr<kit::ImageDownloadTask> task_;
  std::optional<std::string> downloadedData_;
  // Where the page was last scrolled to at scale 1: the zoom covers the page without moving it.
  kit::Point offsetUnderZoom_;
  // Counts the disk look-ups, so that only the last one's answer is taken.
  std::uint64_t lookup_ = 0;
  bool lookingOnDisk_ = false;
};

}  // namespace mirthly
