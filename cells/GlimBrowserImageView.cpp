#include "cells/GlimBrowserImageView.h"

#include <algorithm>
#include <cmath>

#include "cells/GlimWaitingView.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Weakly.h"
#include "kit/media/ImageLoader.h"
#include "kit/ui/Label.h"
#include "kit/ui/Layer.h"
#include "kit/ui/Screen.h"

namespace mirthly {

// The page's own delegate: the picture is the view that zooms.
class GlimBrowserImageView::Zoom : public kit::ScrollViewDelegate {
 public:
  explicit Zoom(GlimBrowserImageView* page) : page_(page) {}
  std::shared_ptr<kit::View> viewForZoomingInScrollView(kit::ScrollView&) override {
    return page_->imageView_;
  }
  void scrollViewDidScroll(kit::ScrollView&) override {
    if (!page_->isScaled()) page_->offsetUnderZoom_ = page_->contentOffset();
  }
  void scrollViewDidZoom(kit::ScrollView&) override {
    page_->placeZoomedPicture();
    page_->setNeedsLayout();
  }

 private:
  GlimBrowserImageView* page_;
};

GlimBrowserImageView::GlimBrowserImageView(const kit::Rect& frame)
    : kit::ScrollView(frame), imageView_(kit::ImageView::create()) {
  zoom_ = std::make_shared<Zoom>(this);
  setDelegate(zoom_);
  setMinimumZoomScale(kMinimumScale);
  setMaximumZoomScale(kMaximumScale);
  setShowsHorizontalScrollIndicator(false);
  setShowsVerticalScrollIndicator(false);
  setClipsToBounds(true);
  // What the viewer's opening flight shows the picture as.
  setContentMode(kit::ContentMode::ScaleAspectFit);
}

GlimBrowserImageView::~GlimBrowserImageView() {
  if (task_) task_->cancel();
}

std::shared_ptr<GlimBrowserImageView> GlimBrowserImageView::create(const kit::Rect& frame) {
  auto page = std::make_shared<GlimBrowserImageView>(frame);
  // Added once the page is owned: a subview added in the constructor would have no superview,
  // and the scroll view zooms only a picture that is its own subview.
  page->addSubview(page->imageView_);
  return page;
}

void GlimBrowserImageView::setImage(const kit::ImagePtr& image) {
  imageView_->setImage(image);
  setNeedsLayout();
}

void GlimBrowserImageView::setImageWithURL(const std::string& url,
                                           const kit::ImagePtr& placeholder) {
  if (task_) task_->cancel();
  task_.reset();
  // The placeholder shows while the disk cache is read and decoded on the image loader's
  // threads; a picture found there replaces it, else it is downloaded.
  setImage(placeholder);
  const std::uint64_t lookup = ++lookup_;
  auto& loader = kit::ImageLoader::shared();
  if (!loader.cache().hasDiskImageData(url)) {
    lookingOnDisk_ = false;
    download(url);
    return;
  }
  lookingOnDisk_ = true;
  loader.queryDiskCache(
      url, kit::ImageDecoding::Animated,
      kit::weakly(this, [url, lookup](GlimBrowserImageView& self, const kit::ImagePtr& cached,
                                      const std::optional<std::string>&) {
        if (lookup != self.lookup_) return;
        self.lookingOnDisk_ = false;
        if (cached) {
          self.setImage(cached);
        } else {
          self.download(url);
        }
      }));
}

void GlimBrowserImageView::download(const std::string& url) {
  if (!waitingView_) waitingView_ = GlimWaitingView::create();
  addSubview(waitingView_);
  setNeedsLayout();
  task_ = kit::ImageDownloader::shared().downloadImage(
      url,
      kit::weakly(this,
                  [](GlimBrowserImageView& self, std::int64_t received, std::int64_t expected) {
                    if (expected <= 0) return;
                    // Progress may come from the network thread; the ring is drawn on the main
                    // loop.
                    const double progress = double(received) / double(expected);
                    kit::RunLoop::main().post(
                        kit::weakly(&self, [progress](GlimBrowserImageView& page) {
                          if (page.waitingView_ && page.task_)
                            page.waitingView_->setProgress(progress);
                        }));
                  }),
      kit::weakly(this, [](GlimBrowserImageView& self, const kit::ImagePtr& image,
                           const std::string& data, const kit::HttpError* error) {
        self.finishDownload(image, data, error != nullptr || !image);
      }));
}

void GlimBrowserImageView::finishDownload(const kit::ImagePtr& image, const std::string& data,
                                          bool failed) {
  task_.reset();
  if (waitingView_) waitingView_->removeFromSuperview();
  // A failed download leaves the placeholder and the page usable, and says so.
  if (failed) {
    const kit::Size size = bounds().size;
    auto label = kit::Label::create({0, 0, 160, 30});
    label->setCenter({contentOffset().x + size.width / 2, contentOffset().y + size.height / 2});
    label->setText(kLoadFailed);
    label->setFont(kit::Font::systemFont(16));
    label->setTextColor(kit::Color::white());
    label->setTextAlignment(kit::TextAlignment::Center);
    label->setBackgroundColor(kit::Color::fromWhite(0, 0.8));
    label->layer()->setCornerRadius(5);
    label->setClipsToBounds(true);
    addSubview(label);
    return;
  }
  downloadedData_ = data;
  setImage(image);
}

bool GlimBrowserImageView::isScaled() const { return std::abs(zoomScale() - 1) > 1e-6; }

double GlimBrowserImageView::clampScale(double scale) const {
  const double current = zoomScale();
  if (!(scale == scale)) return current;
  if (current < kMinimumScale && scale < current) return current;
  if (current > kMaximumScale && scale > current) return current;
  return scale;
}

void GlimBrowserImageView::doubleTapToZoomWithScale(double scale) {
  // Zoomed in, the picture shows from its top (where a tall one is read from), centred across,
  // however far the page was scrolled: the offset the page had would land the doubled picture
  // on neither its top nor the part the member was looking at.
  // Zoomed out, the member is back where they were reading, as the zoom never moved the page.
  const kit::Point underZoom = offsetUnderZoom_;
  kit::View::animate(kDoubleTapZoomSeconds, [&] {
    setZoomScale(scale, false);
    if (zoomScale() <= 1) {
      returnToOffsetUnderZoom(underZoom);
      return;
    }
    const kit::Point low = minimumContentOffset();
    const kit::Point high = maximumContentOffset();
    setContentOffset(
        {std::clamp((contentSize().width - bounds().width()) / 2, low.x, std::max(low.x, high.x)),
         low.y});
  });
}

void GlimBrowserImageView::placeZoomedPicture() {
  if (!isScaled()) return;  // the plain layout places it at 1
  const kit::Size page = bounds().size;
  const kit::Rect drawn = imageView_->frame();
  if (drawn.size.width <= 0 || page.width <= 0) return;
  const double width = drawn.size.width;
  const double height = std::max(drawn.size.height, page.height);
  setContentSize({width, height});
  if (zoomScale() > 1) {
    imageView_->setCenter({width / 2, height / 2});
  } else {
    const kit::Size screen = kit::Screen::main().bounds().size;
    if (drawn.size.height / width > screen.height / screen.width) {
      // A tall picture: in the middle across, from the top down.
      imageView_->setCenter({page.width / 2, drawn.size.height / 2});
    } else {
      imageView_->setCenter({page.width / 2, page.height / 2});
    }
  }
  const kit::Point low = minimumContentOffset();
  const kit::Point high = maximumContentOffset();
  setContentOffset({std::clamp(contentOffset().x, low.x, std::max(low.x, high.x)),
                    std::clamp(contentOffset().y, low.y, std::max(low.y, high.y))});
}

void GlimBrowserImageView::returnToOffsetUnderZoom(kit::Point offset) {
  if (isScaled()) return;
  const kit::Point low = minimumContentOffset();
  const kit::Point high = maximumContentOffset();
  setContentOffset({std::clamp(offset.x, low.x, std::max(low.x, high.x)),
                    std::clamp(offset.y, low.y, std::max(low.y, high.y))});
}

void GlimBrowserImageView::eliminateScale() {
  const kit::Point underZoom = offsetUnderZoom_;
  setZoomScale(1, false);
  returnToOffsetUnderZoom(underZoom);
}

void GlimBrowserImageView::layoutSubviews() {
  kit::ScrollView::layoutSubviews();
  const kit::Size size = bounds().size;
  if (waitingView_ && waitingView_->superview().get() == this) {
    waitingView_->setCenter(
        {contentOffset().x + size.width / 2, contentOffset().y + size.height / 2});
  }
  if (isScaled()) return;  // zoom places the picture while it is scaled
  const kit::ImagePtr picture = imageView_->image();
  if (!picture || picture->size().width <= 0 || size.width <= 0) {
    imageView_->setTransform(kit::AffineTransform::identity());
    imageView_->setFrame({{0, 0}, size});
    setContentSize(size);
    return;
  }
  const double height = size.width * picture->size().height / picture->size().width;
  imageView_->setTransform(kit::AffineTransform::identity());
  if (height <= size.height) {
    // A short picture sits in the middle, nothing to scroll.
    imageView_->setFrame({0, (size.height - height) / 2, size.width, height});
    setContentSize(size);
  } else {
    // A tall picture keeps its full height and scrolls down.
    imageView_->setFrame({0, 0, size.width, height});
    setContentSize({size.width, height});
  }
}

}  // namespace mirthly
