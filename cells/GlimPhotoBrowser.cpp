#include "cells/GlimPhotoBrowser.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "cells/GlimBrowserImageView.h"
#include "common/ContentKind.h"
#include "common/ShareContentTable.h"
#include "common/ShareCount.h"
#include "common/ShareLink.h"
#include "common/ShareSession.h"
#include "common/StringExtension.h"
#include "kit/foundation/FreedMemory.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Weakly.h"
#include "kit/media/ImageLoader.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NamedImage.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

namespace mirthly {

namespace {

// The toolbar's dark band reaches this far above the caption.
constexpr double kBackingMargin = 10;
// The darkness of the band under the caption and buttons; 0.5 is half-transparent black.
constexpr double kBackingAlpha = 0.5;

const ContentKind& picture() { return ContentKind::of(ContentKind::Picture); }

// Passes the lookup's result, found or not, straight to kit::describe, so a missing key is handled
// there.
std::string textOf(const kit::Json& record, const char* key) {
  const kit::Json* value = kit::lookup(record, key);
  return kit::describe(value);
}

// What a flying stand-in shows: a still picture, the first frame of an animated one.
kit::ImagePtr firstFrameOf(const kit::ImagePtr& image) {
  // An animated image with frames gives its first frame. A still image, or null, is returned
  // unchanged.
  if (image && image->isAnimated() && !image->images().empty()) return image->images().front();
  return image;
}

bool isGifAddress(const std::string& address) {
  // The size guard keeps compare from starting before the string; "x.gif" (size 5) compares from
  // position 1. The check is case-sensitive.
  return address.size() >= 4 && address.compare(address.size() - 4, 4, ".gif") == 0;
}

}  // namespace

std::shared_ptr<GlimPhotoBrowser> GlimPhotoBrowser::create() {
  auto browser = std::make_shared<GlimPhotoBrowser>();
  browser->setBackgroundColor(kit::Color::fromWhite(0, 0.95));
  return browser;
}

void GlimPhotoBrowser::registerAsOpener() {
  // Each request through the registry opens a new viewer. The returned pointer is dropped; the
  // host's subview hold keeps the viewer alive.
  ScreenRegistry::shared().setPhotoBrowserOpener([](const PhotoBrowserAsk& ask) { open(ask); });
}

std::shared_ptr<GlimPhotoBrowser> GlimPhotoBrowser::open(const PhotoBrowserAsk& ask) {
  auto browser = create();
  // The setters must run before show(). Adding the viewer to its host calls didMoveToSuperview,
  // which builds the pages from imageCount_ and currentImageIndex_ and reads the delegate.
  browser->setSourceImagesContainerView(ask.sourceImagesContainerView);
  browser->setImageCount(ask.imageCount);
  browser->setCurrentImageIndex(ask.currentImageIndex);
  browser->setDelegate(ask.delegate);
  browser->show();
  return browser;
}

void GlimPhotoBrowser::show() {
  auto window = kit::Application::shared().keyWindow();
  // With no key window the viewer is never added anywhere, and nothing else holds it.
  if (!window) return;
  kit::Application::shared().setStatusBarHidden(true, kit::StatusBarAnimation::Fade);
  auto root = window->rootViewController();
  std::shared_ptr<kit::View> host = root ? root->view() : nullptr;
  if (!host) host = window;
  // The window's bounds, converted into the host's coordinates, so the viewer covers the whole
  // window even when the host is offset within it.
  setFrame(host->convertRectFrom(window->bounds(), window.get()));
  // A window that changes its frame takes the viewer along, and the page's zoom is dropped.
  std::weak_ptr<kit::Window> weakWindow = window;
  std::weak_ptr<kit::View> weakHost = host;
  // The token is kept in windowFrame_. The handler goes through weakly, so it does nothing once
  // the viewer is gone, and it listens to this window only.
  windowFrame_ = kit::NotificationCenter::defaultCenter().addObserver(
      kit::WindowFrameDidChangeNotification,
      kit::weakly(this,
                  [weakWindow, weakHost](GlimPhotoBrowser& self, const kit::Notification&) {
                    auto w = weakWindow.lock();
                    auto h = weakHost.lock();
                    if (!w || !h) return;
                    self.setFrame(h->convertRectFrom(w->bounds(), w.get()));
                    if (auto current = self.page(self.currentImageIndex_))
                      current->eliminateScale();
                  }),
      static_cast<const kit::View*>(window.get()));
  // The host holds the viewer while it is on screen.
  host->addSubview(shared_from_this());
}

void GlimPhotoBrowser::didMoveToSuperview() {
  kit::View::didMoveToSuperview();
  // Built once, on the way in: removing itself moves it too.
  if (built_ || !superview()) return;
  // The flag is set before building, so a later move into another superview builds nothing again.
  built_ = true;
  setupScrollView();
  setupToolbars();
}

std::shared_ptr<GlimBrowserImageView> GlimPhotoBrowser::page(long index) const {
  // The index is clamped: with 3 pages, 5 gives page 2 and -1 gives page 0. Null only when there
  // are no pages.
  if (pages_.empty()) return nullptr;
  index = std::clamp<long>(index, 0, long(pages_.size()) - 1);
  return pages_[size_t(index)];
}

void GlimPhotoBrowser::setupScrollView() {
  scrollView_ = kit::ScrollView::create();
  scrollView_->setPagingEnabled(true);
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setShowsVerticalScrollIndicator(false);
  scrollView_->setDelegate(std::static_pointer_cast<GlimPhotoBrowser>(shared_from_this()));
  addSubview(scrollView_);
  for (long i = 0; i < imageCount_; ++i) {
    auto imageView = GlimBrowserImageView::create();
    auto single = kit::TapGestureRecognizer::create();
    auto twice = kit::TapGestureRecognizer::create();
    twice->setNumberOfTapsRequired(2);
    // The single tap waits for the double tap to fail, so a double tap zooms without also closing
    // the viewer.
    single->requireGestureRecognizerToFail(twice);
    std::weak_ptr<GlimBrowserImageView> weakPage = imageView;
    single->addTarget(
        kit::weakly(this, [weakPage](GlimPhotoBrowser& self, kit::GestureRecognizer&) {
          if (auto p = weakPage.lock()) self.tapClose(*p);
        }));
    twice->addTarget([weakPage](kit::GestureRecognizer&) {
      // A double tap toggles between 1 and 2.
      if (auto p = weakPage.lock()) p->doubleTapToZoomWithScale(p->isScaled() ? 1 : 2);
    });
    imageView->addGestureRecognizer(single);
    imageView->addGestureRecognizer(twice);
    scrollView_->addSubview(imageView);
    pages_.push_back(imageView);
    // loaded_ and resetting_ run parallel to pages_, one entry per page, and are indexed the same
    // way.
    loaded_.push_back(false);
    resetting_.push_back(false);
  }
  currentImageIndex_ = std::clamp<long>(currentImageIndex_, 0, imageCount_ - 1);
  // Only the first page shown is filled now; the others are filled as scrolling reaches them.
  setupImageOfImageViewForIndex(currentImageIndex_);
}

void GlimPhotoBrowser::setupImageOfImageViewForIndex(long index) {
  if (index < 0 || index >= long(pages_.size()) || loaded_[size_t(index)]) return;
  // The page is marked before the delegate is checked. A page found without a delegate is never
  // tried again.
  loaded_[size_t(index)] = true;
  auto delegate = delegate_.lock();
  if (!delegate) return;
  const kit::ImagePtr placeholder = delegate->placeholderImageForIndex(this, index);
  const auto url = delegate->highQualityImageURLForIndex(this, index);
  // With a non-empty high-quality URL the page shows the placeholder and then the full picture;
  // otherwise it shows only the placeholder.
  if (url && !url->empty()) {
    pages_[size_t(index)]->setImageWithURL(*url, placeholder);
  } else {
    pages_[size_t(index)]->setImage(placeholder);
  }
}

void GlimPhotoBrowser::setupToolbars() {
  auto delegate = delegate_.lock();
  // The share record, with "id", "title" and "imageUrl", is read later by the caption, save and
  // share.
  if (delegate) dict_ = kit::makeRecord(delegate->setShareData());
  const kit::Size size = bounds().size;

  caption_ = kit::Label::create();
  caption_->setFont(kit::Font::systemFont(14));
  caption_->setTextColor(kit::Color::white());
  caption_->setNumberOfLines(3);
  const std::string title = textOf(*dict_, "title");
  caption_->setText(title);
  const double height =
      std::min(60.0, sizeWithFont(title, kit::Font::systemFont(14), {size.width - 30, 60}).height);
  caption_->setFrame({15, size.height - 50 - height, size.width - 30, height});
  // The band starts 10 above the caption and runs to the bottom. For example, a viewer 800 high
  // with a caption 34 high puts the caption at 716 and the band at 706, 94 high.
  const double bandTop = caption_->frame().minY() - kBackingMargin;
  toolbarBacking_ = kit::View::create({0, bandTop, size.width, size.height - bandTop});
  toolbarBacking_->setBackgroundColor(kit::Color::fromWhite(0, kBackingAlpha));
  toolbarBacking_->setUserInteractionEnabled(false);
  addSubview(toolbarBacking_);
  addSubview(caption_);

  saveButton_ = kit::Button::create(kit::ButtonType::Custom, {5, size.height - 40, 40, 20});
  saveButton_->setImage(kit::namedImage("save"));
  saveButton_->addTarget(
      kit::weakly(this, [](GlimPhotoBrowser& self, kit::Control&) { self.save(); }),
      kit::ControlEventTouchUpInside);
  addSubview(saveButton_);

  const kit::Json shareCount = delegate ? delegate->setShareCount() : kit::Json();
  // Without a delegate the share button has no count.
  const std::string count = delegate ? kit::describe(&shareCount) : "";
  const double countWidth = sizeWithFont(count, kit::Font::systemFont(15), {60, 20}).width;
  shareButton_ =
      kit::Button::create(kit::ButtonType::Custom,
                          {size.width - (countWidth + 35), size.height - 40, countWidth + 20, 20});
  shareButton_->setImage(kit::namedImage("share_1"));
  shareButton_->setImageEdgeInsets({0, -5, 0, 0});
  shareButton_->setTitle(count);
  shareButton_->setTitleColor(kit::Color::white());
  shareButton_->titleLabel()->setFont(kit::Font::systemFont(15));
  shareButton_->addTarget(
      kit::weakly(this, [](GlimPhotoBrowser& self, kit::Control&) { self.share(); }),
      kit::ControlEventTouchUpInside);
  addSubview(shareButton_);

  backButton_ = kit::Button::create(kit::ButtonType::Custom, {15, 20, 30, 30});
  backButton_->setImage(kit::namedImage("back"));
  backButton_->addTarget(
      kit::weakly(this, [](GlimPhotoBrowser& self, kit::Control&) { self.back(); }),
      kit::ControlEventTouchUpInside);
  addSubview(backButton_);
}

void GlimPhotoBrowser::layoutSubviews() {
  kit::View::layoutSubviews();
  // Nothing to place until didMoveToSuperview has built the pages.
  if (!scrollView_) return;
  const kit::Rect b = bounds();
  const double w = b.size.width;
  const double h = b.size.height;
  // The scroll view reaches kPageGap / 2 past each side, so its paging width is w + kPageGap. Page
  // i sits at i·(w + kPageGap) + kPageGap / 2, which is x 0 on screen when it is current.
  scrollView_->setFrame({-kPageGap / 2, 0, w + kPageGap, h});
  for (size_t i = 0; i < pages_.size(); ++i) {
    pages_[i]->setFrame({double(i) * (w + kPageGap) + kPageGap / 2, 0, w, h});
  }
  scrollView_->setContentSize({double(pages_.size()) * (w + kPageGap), h});
  // Each layout snaps the scroll back to the current page. This also applies after a frame change
  // from a window notification.
  scrollView_->setContentOffset({double(currentImageIndex_) * (w + kPageGap), 0});
  // The opening flight runs only on the first layout, once the pages have their frames.
  if (!hasShowedFirstView_) showFirstImage();
}

kit::Rect GlimPhotoBrowser::sourceRectInSelf() const {
  auto source = source_.lock();
  // With no source view, a zero-size rect at the viewer's centre, so the flight grows from a point
  // or shrinks to one.
  if (!source) return {bounds().center(), {0, 0}};
  return source->convertRectTo(source->bounds(), this);
}

void GlimPhotoBrowser::showFirstImage() {
  // Set first, so a layout during the animation does not start a second flight.
  hasShowedFirstView_ = true;
  auto current = page(currentImageIndex_);
  if (!current) return;
  const kit::Rect from = sourceRectInSelf();
  const kit::Size size = bounds().size;
  // A source shape that, at the viewer's width, is taller than the viewer grows to the screen's
  // width and its own proportional height; any other grows to the page.
  kit::Size target = current->bounds().size;
  // For example, a 375×667 viewer and a 100×300 source: 300/100·375 = 1125 > 667, so the target is
  // the screen width by 300·width/100.
  if (from.size.width > 0 && from.size.height / from.size.width * size.width > size.height) {
    const double screenWidth = kit::Screen::main().bounds().width();
    target = {screenWidth, from.size.height * screenWidth / from.size.width};
  }
  // A stand-in picture flies from the row to the page, shown as the page shows it, then the
  // page shows.
  auto flying = kit::ImageView::create(from);
  flying->setImage(firstFrameOf(current->image()));
  flying->setContentMode(current->contentMode());
  flying->setClipsToBounds(true);
  addSubview(flying);
  scrollView_->setHidden(true);
  const kit::Point middle = bounds().center();
  kit::View::animate(
      kAnimationSeconds,
      [&] {
        flying->setBounds({{0, 0}, target});
        flying->setCenter(middle);
      },
      [weakSelf = weak_from_this(), flying](bool) {
        flying->removeFromSuperview();
        if (auto self = std::static_pointer_cast<GlimPhotoBrowser>(weakSelf.lock())) {
          if (self->scrollView_) self->scrollView_->setHidden(false);
        }
      });
}

void GlimPhotoBrowser::scrollViewDidScroll(kit::ScrollView& scrollView) {
  // Only the viewer's own paging scroll view is tracked; each page has its own zoom delegate.
  if (&scrollView != scrollView_.get() || pages_.empty()) return;
  const double width = scrollView.bounds().size.width;
  if (width <= 0) return;
  // Overscroll can reach past the last page: the index stays within the pages.
  const long index =
      std::clamp<long>(long(std::floor((scrollView.contentOffset().x + width * 0.5) / width)), 0,
                       long(pages_.size()) - 1);
  // The page at the index, once the pages have moved well away from it, goes back to 1 after
  // the reset time (it is off screen by then).
  const auto& arrived = pages_[size_t(index)];
  // The offset is compared with index times the viewer's width. Once the difference is over 150,
  // the zoomed page is reset.
  if (arrived->isScaled() && !resetting_[size_t(index)] &&
      std::abs(scrollView.contentOffset().x - double(index) * bounds().size.width) > 150) {
    // This flag lets one reset run per page at a time, while scroll events keep arriving during
    // the animation.
    resetting_[size_t(index)] = true;
    std::weak_ptr<GlimBrowserImageView> weakPage = arrived;
    kit::View::animate(
        kPageResetSeconds, [&] { arrived->setTransform(kit::AffineTransform::identity()); },
        kit::weakly(this, [weakPage, index](GlimPhotoBrowser& self, bool) {
          self.resetting_[size_t(index)] = false;
          // After the transform animation, the page is put back to scale 1 at its scale-1 offset.
          if (auto p = weakPage.lock()) p->eliminateScale();
        }));
  }
  if (index != currentImageIndex_) {
    currentImageIndex_ = index;
    // A page is filled as the index first reaches it; setup ignores pages already loaded.
    setupImageOfImageViewForIndex(index);
  }
}

void GlimPhotoBrowser::tapClose(GlimBrowserImageView& tapped) {
  // Guards against a second close while the flight runs; back() shares the same guard.
  if (closing_) return;
  closing_ = true;
  kit::Application::shared().setStatusBarHidden(false, kit::StatusBarAnimation::None);
  scrollView_->setHidden(true);
  const kit::Rect to = sourceRectInSelf();
  // The picture at the viewer's width, in the middle, flies into the row's picture and is cut
  // there as the row cuts it (aspect fill for a long picture), so it is never squashed.
  auto source = source_.lock();
  const kit::ImagePtr picture = firstFrameOf(tapped.image());
  const kit::Size size = bounds().size;
  double height = size.height;
  if (picture && picture->size().width > 0) {
    // The picture at the viewer's width: a 750×1500 picture in a 375-wide viewer gives 750. With
    // no picture, or zero width, it takes the full viewer height.
    height = size.width / picture->size().width * picture->size().height;
  }
  auto flying = kit::ImageView::create({0, 0, size.width, height});
  flying->setCenter(bounds().center());
  flying->setContentMode(source ? source->contentMode() : kit::ContentMode::ScaleToFill);
  flying->setImage(picture);
  flying->setClipsToBounds(true);
  addSubview(flying);
  // The save button is hidden at once; the others fade out in the animation.
  saveButton_->setHidden(true);
  kit::View::animate(
      kAnimationSeconds,
      [&] {
        flying->setFrame(to);
        for (const auto& control : {saveButton_, shareButton_, backButton_}) control->setAlpha(0);
        caption_->setAlpha(0);
        toolbarBacking_->setAlpha(0);
        setBackgroundColor(kit::Color::clear());
      },
      kit::weakly(this, [](GlimPhotoBrowser& self, bool) { self.dismissed(); }));
}

void GlimPhotoBrowser::back() {
  if (closing_) return;
  closing_ = true;
  kit::Application::shared().setStatusBarHidden(false, kit::StatusBarAnimation::None);
  kit::Rect to = frame();
  // The viewer slides right by its own width.
  to.origin.x += to.size.width;
  kit::View::animate(
      kAnimationSeconds, [&] { setFrame(to); },
      kit::weakly(this, [](GlimPhotoBrowser& self, bool) { self.dismissed(); }));
}

void GlimPhotoBrowser::dismissed() {
  // This local hold keeps the viewer alive through removeFromSuperview and to the end of the
  // method.
  auto keep = shared_from_this();  // the superview's hold ends here
  removeFromSuperview();
  // Its pictures and their scaled copies are freed once the last hold goes: then the memory goes
  // back to the system.
  kit::RunLoop::main().post([] { kit::giveBackFreedMemory(); });
}

void GlimPhotoBrowser::save() {
  // A GIF goes to the album as the bytes it came as; anything else as the picture they make.
  // Reading and decoding run on the image loader's threads.
  const std::string address = textOf(*dict_, "imageUrl");
  const bool gif = isGifAddress(address);
  auto& loader = kit::ImageLoader::shared();
  auto current = page(currentImageIndex_);
  // Without disk data or this page's own downloaded bytes, failure is reported at once and no
  // spinner is started.
  if (!loader.cache().hasDiskImageData(address) && !(current && current->downloadedData())) {
    showNotice(kSaveFailed);
    return;
  }
  // The spinner shows from the tap, as reading and decoding a large picture takes a while. The
  // save then runs to its end whether or not the viewer is still open, and ends its own spinner.
  SaveRun run{gif, startSpinner(), current};
  // For a GIF the bytes are read without decoding; any other picture is decoded to a still.
  loader.queryDiskCache(address, gif ? kit::ImageDecoding::None : kit::ImageDecoding::Still,
                        [run](const kit::ImagePtr& image, const std::optional<std::string>& data) {
                          saveFound(run, image, data, true);
                        });
}

std::shared_ptr<kit::View> GlimPhotoBrowser::startSpinner() {
  // Put on the key window so it outlives the viewer; null with no key window.
  auto window = kit::Application::shared().keyWindow();
  if (!window) return nullptr;
  auto spinner = kit::ActivityIndicatorView::create(kit::ActivityIndicatorStyle::WhiteLarge);
  spinner->setCenter(window->bounds().center());
  window->addSubview(spinner);
  spinner->startAnimating();
  return spinner;
}

void GlimPhotoBrowser::saveFound(const SaveRun& run, const kit::ImagePtr& image,
                                 const std::optional<std::string>& data, bool fromDisk) {
  // A picture only this viewer downloaded is saved from the bytes it came as.
  auto current = run.page.lock();
  // When the disk has no data, the page's downloaded bytes are decoded the same way and passed
  // back in with fromDisk false, so this fallback runs once only.
  if (!data && fromDisk && current && current->downloadedData()) {
    kit::ImageLoader::shared().decodeImageData(
        *current->downloadedData(), run.gif ? kit::ImageDecoding::None : kit::ImageDecoding::Still,
        [run](const kit::ImagePtr& decoded, const std::optional<std::string>& bytes) {
          saveFound(run, decoded, bytes, false);
        });
    return;
  }
  // No bytes, or a non-GIF picture that did not decode, ends as a failure.
  if (!data || (!run.gif && !image)) {
    finishSave(run.spinner, std::string("no picture"));
    return;
  }
  auto done = [spinner = run.spinner](const std::filesystem::path&,
                                      const std::optional<std::string>& error) {
    finishSave(spinner, error);
  };
  if (run.gif) {
    // A GIF is written as its raw bytes, which keeps the animation; anything else is saved as the
    // decoded picture.
    kit::PhotoAlbum::shared().writeImageData(*data, std::move(done));
  } else {
    kit::PhotoAlbum::shared().saveImage(image, std::move(done));
  }
}

void GlimPhotoBrowser::finishSave(const std::shared_ptr<kit::View>& spinner,
                                  const std::optional<std::string>& error) {
  if (spinner) spinner->removeFromSuperview();
  // Any error text, including "no picture", shows the failure notice.
  showNotice(error ? kSaveFailed : kSaved);
}

void GlimPhotoBrowser::showNotice(const std::string& text) {
  auto window = kit::Application::shared().keyWindow();
  if (!window) return;
  auto notice = kit::Label::create({0, 0, 150, 30});
  notice->setCenter(window->bounds().center());
  notice->setText(text);
  notice->setFont(kit::Font::boldSystemFont(17));
  notice->setTextAlignment(kit::TextAlignment::Center);
  notice->setTextColor(kit::Color::white());
  notice->setBackgroundColor(kit::Color::fromWhite(0.1, 0.9));
  notice->layer()->setCornerRadius(5);
  notice->setClipsToBounds(true);
  window->addSubview(notice);
  std::weak_ptr<kit::View> weakNotice = notice;
  // The timer holds the notice only weakly, and removes it if it is still there.
  kit::RunLoop::main().addTimer(1, 0, [weakNotice] {
    if (auto n = weakNotice.lock()) n->removeFromSuperview();
  });
}

void GlimPhotoBrowser::share() {
  const std::string id = textOf(*dict_, "id");
  const std::string title = textOf(*dict_, "title");
  ShareSession::Setup setup;
  // Without an id there is no link to offer.
  setup.link = [id](const std::string& domain) -> std::optional<std::string> {
    if (id.empty()) return std::nullopt;
    return ShareLink::forMember(picture().shareLetter, domain, id);
  };
  setup.content = [title](long index, const std::optional<std::string>& link) {
    return ShareContentTable::forItem(ShareItemKind::Picture, index, title, link);
  };
  // Kept in share_, so the session lives as long as the viewer or until the next share.
  share_ = ShareSession::create(std::move(setup));
  const std::string address = textOf(*dict_, "imageUrl");
  // The picture is fetched ahead only when the record has an address.
  if (!address.empty()) share_->fetchPicture(address, SharePictureSource::CacheOrDownload);
  share_->fetchDomainIfMissing();
  share_->showInView(std::static_pointer_cast<kit::View>(shared_from_this()));
  // Counted at once, whatever the member then does; the answer is not used and the button keeps
  // its count.
  if (!id.empty()) ShareCount::send(id, std::string(picture().type));
}

}  // namespace mirthly
