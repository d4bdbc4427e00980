// The photo viewer driven by real touches: opened from a long picture row, saved to the album
// and closed.

#include <cairo.h>

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

#include "CellTestSupport.h"
#include "RowTable.h"
#include "cells/ContentRecord.h"
#include "cells/GlimBrowserImageView.h"
#include "cells/GlimPhotoBrowser.h"
#include "cells/GlimWaitingView.h"
#include "cells/ImageTableViewCell.h"
#include "common/MirthlyManager.h"
#include "common/VexActivityItem.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/media/ImageCache.h"
#include "kit/media/ImageData.h"
#include "kit/media/ImageLoader.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/media/PngCodec.h"
#include "kit/render/Renderer.h"
#include "kit/services/Configuration.h"
#include "kit/services/ShareService.h"
#include "kit/testing/FakeTransport.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "tests/support/DemoServerFixture.h"

namespace mirthly::testing {
namespace {

using kit::testing::TouchDriver;

kit::ImagePtr blankImage(int width, int height, double grey = -1) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  if (grey >= 0) {
    cairo_set_source_rgb(cr, grey, grey, grey);
  } else {
    cairo_set_source_rgb(cr, 0.2, 0.4, 0.6);
  }
  cairo_paint(cr);
  cairo_destroy(cr);
  auto image = kit::Image::fromSurface(surface);
  cairo_surface_destroy(surface);
  return image;
}

// A 1×1 GIF, saved byte for byte.
const std::string kGif(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff"
    "!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00"
    "\x02\x02\x44\x01\x00;",
    43);

template <class T>
std::function<bool(const T&)> titled(const std::string& title) {
  return [title](const T& button) { return button.currentTitle() == title; };
}

std::shared_ptr<kit::Label> labelShowing(const std::shared_ptr<kit::View>& root,
                                         const std::string& text) {
  return findIn<kit::Label>(root, [&](const kit::Label& label) { return label.text() == text; });
}

std::vector<std::filesystem::path> albumFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  if (!std::filesystem::exists(folder)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    files.push_back(entry.path());
  return files;
}

class GlimPhotoBrowserTest : public CellTest {
 protected:
  GlimPhotoBrowserTest() {
    kit::Screen::main().setSize({320, 568});
    kit::PhotoAlbum::shared().setFolder(home.path() / "album");
    GlimPhotoBrowser::registerAsOpener();
  }
  ~GlimPhotoBrowserTest() override { kit::PhotoAlbum::shared().setFolder({}); }

  // The browser's own button at (x, y); the pages below hold buttons of their own.
  std::shared_ptr<kit::Button> button(const std::shared_ptr<GlimPhotoBrowser>& browser, double x,
                                      double y) {
    const auto buttons = childrenOf<kit::Button>(browser, [&](const kit::Button& b) {
      return b.frame().origin.x == x && b.frame().origin.y == y;
    });
    return buttons.empty() ? nullptr : buttons.front();
  }

  // A window of the screen's size, and the viewer opened from a view at `sourceFrame` in it
  // with what `ask` says besides.
  std::shared_ptr<GlimPhotoBrowser> openInWindow(const kit::Rect& sourceFrame,
                                                 PhotoBrowserAsk ask) {
    window = kit::Window::create({0, 0, 320, 568});
    window->makeKeyAndVisible();
    auto source = std::make_shared<kit::View>(sourceFrame);
    window->addSubview(source);
    ask.sourceImagesContainerView = source;
    auto browser = GlimPhotoBrowser::open(ask);
    window->layoutPass();
    return browser;
  }
  std::shared_ptr<kit::Window> window;

  using LongRowTable = RowTable<ImageTableViewCell, ImageTableViewCellDelegate>;

  // A picture row on screen whose 100×400 picture is in the disk cache: tall enough to open the
  // viewer.
  std::shared_ptr<LongRowTable> longRow(double grey = -1) {
    const std::string address = "http://127.0.0.1:9/l.jpg";
    const auto png = kit::PngCodec::encode(*blankImage(100, 400, grey));
    EXPECT_TRUE(png && kit::ImageCache::shared().storeImageDataToDisk(*png, address));
    auto rows = std::make_shared<LongRowTable>();
    rows->upKey = "Img_UpCount";
    rows->downKey = "Img_DownCount";
    rows->records.push_back(kit::makeRecord({{"Img_Url", "/l.jpg"},
                                             {"Img_Width", 100},
                                             {"Img_Height", 400},
                                             {"Img_ID", 31},
                                             {"Img_Content", "长图"},
                                             {"Img_ShareCount", "6"}}));
    rows->show();
    return rows;
  }

  // The viewer a tap on the row's picture opens, past its opening flight and with its page's
  // picture loaded; nulls when it did not open.
  struct Opened {
    std::shared_ptr<GlimPhotoBrowser> browser;
    std::shared_ptr<GlimBrowserImageView> page;
  };
  Opened openFromRow(LongRowTable& rows, TouchDriver& finger) {
    finger.tap(*partsOf(*rows.row(0)).media);
    finger.wait(0.5);
    Opened opened;
    opened.browser = findIn<GlimPhotoBrowser>(rows.window);
    if (opened.browser) opened.page = findIn<GlimBrowserImageView>(opened.browser);
    if (!opened.page || !runUntil(finger, [&] { return !opened.page->isLoading(); })) return {};
    rows.window->layoutPass();
    return opened;
  }

  kit::ImageLoader::Suspension noListDownloads;
};

TEST_F(GlimPhotoBrowserTest, LongRowOpensFromItsPictureSavesAndCloses) {
  auto rows = longRow();
  TouchDriver finger(*rows->window);
  auto media = partsOf(*rows->row(0)).media;
  const kit::Rect rowPicture = media->convertRectTo(media->bounds(), rows->window.get());
  finger.tap(*media);
  rows->window->layoutPass();

  auto browser = findIn<GlimPhotoBrowser>(rows->window);
  ASSERT_TRUE(browser);
  EXPECT_EQ(browser->frame(), (kit::Rect{0, 0, 320, 568}));
  EXPECT_TRUE(kit::Application::shared().isStatusBarHidden());
  // The opening flies a stand-in from the row's picture while the pages wait.
  auto page = findIn<GlimBrowserImageView>(browser);
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->superview()->isHidden());
  const auto flying = childOf<kit::ImageView>(browser);
  ASSERT_TRUE(flying);
  const auto drawn = flying->layer()->presentation(kit::RunLoop::main().now());
  EXPECT_EQ(drawn.position, rowPicture.center());
  EXPECT_EQ(drawn.bounds.size, rowPicture.size);
  // Shown as the page shows it, it grows to the page in the middle (the row's picture is not
  // so tall that, at the screen's width, it would pass the screen's height).
  ASSERT_LT(rowPicture.size.height / rowPicture.size.width * 320, 568);
  EXPECT_EQ(flying->contentMode(), kit::ContentMode::ScaleAspectFit);
  EXPECT_EQ(flying->bounds().size, (kit::Size{320, 568}));
  EXPECT_EQ(flying->center(), (kit::Point{160, 284}));
  finger.wait(0.5);
  EXPECT_FALSE(flying->superview());
  EXPECT_FALSE(page->superview()->isHidden());

  // The full picture from the disk cache (decoded off the main thread), full width and
  // scrolling down.
  ASSERT_TRUE(runUntil(finger, [&] { return !page->isLoading(); }));
  // The decoded picture may land after the last frame of that wait: the next frame lays it out.
  rows->window->layoutPass();
  ASSERT_TRUE(page->image());
  EXPECT_EQ(page->image()->size(), (kit::Size{100, 400}));
  EXPECT_EQ(page->contentSize(), (kit::Size{320, 1280}));

  // Save writes the cached picture into the album.
  auto save = button(browser, 5, 568 - 40);
  ASSERT_TRUE(save);
  finger.tap(*save);
  ASSERT_TRUE(runUntil(
      finger, [&] { return labelShowing(rows->window, GlimPhotoBrowser::kSaved) != nullptr; }));
  EXPECT_EQ(albumFiles(home.path() / "album").size(), 1u);
  finger.wait(1.1);
  EXPECT_FALSE(labelShowing(rows->window, GlimPhotoBrowser::kSaved));

  // Closing: back slides it out and removes it, and nothing is built again on the way out.
  browser->back();
  finger.wait(0.6);
  EXPECT_FALSE(browser->superview());
  EXPECT_FALSE(findIn<GlimPhotoBrowser>(rows->window));
  EXPECT_FALSE(kit::Application::shared().isStatusBarHidden());
  // Pages, the toolbar's band, caption, save, share, back: once.
  EXPECT_EQ(browser->subviews().size(), 6u);
}

TEST_F(GlimPhotoBrowserTest, TheToolbarsWhiteTextShowsOverAWhitePictureAtFirstOpen) {
  auto rows = longRow(1.0);
  TouchDriver finger(*rows->window);
  const Opened opened = openFromRow(*rows, finger);
  ASSERT_TRUE(opened.page);
  auto browser = opened.browser;
  auto page = opened.page;
  auto caption = labelShowing(browser, "长图");
  const auto share = childOf<kit::Button>(browser, [](const kit::Button& b) {
    return b.titleLabel() && b.titleLabel()->text() == "6";
  });
  ASSERT_TRUE(caption);
  ASSERT_TRUE(share);
  kit::RenderOptions options;
  options.scale = 2;
  options.statusBar = false;
  const kit::ImagePtr shot = kit::Renderer::render(*rows->window, options);
  // White text is read where some of its box is white (the glyphs) and most is not.
  const std::vector<std::shared_ptr<kit::Label>> texts = {caption, share->titleLabel()};
  for (const auto& view : texts) {
    const kit::Rect box = view->convertRectTo(view->bounds(), rows->window.get());
    ASSERT_GE(box.minX(), 0);
    ASSERT_LE(box.maxX(), 320);
    int white = 0, all = 0;
    for (int y = int(box.minY() * 2); y < int(box.maxY() * 2); ++y) {
      for (int x = int(box.minX() * 2); x < int(box.maxX() * 2); ++x) {
        const unsigned rgb = shot->pixelAt(x, y);
        white += ((rgb >> 16) & 0xFF) > 230 && ((rgb >> 8) & 0xFF) > 230 && (rgb & 0xFF) > 230;
        ++all;
      }
    }
    EXPECT_GT(white, 0) << view->text();
    EXPECT_LT(white * 2, all) << view->text();
  }
}

TEST_F(GlimPhotoBrowserTest, DoubleTapAndPinchZoomThePageAndATapClosesIntoTheRow) {
  auto rows = longRow();
  TouchDriver finger(*rows->window);
  auto media = partsOf(*rows->row(0)).media;
  const kit::Rect rowPicture = media->convertRectTo(media->bounds(), rows->window.get());
  const Opened opened = openFromRow(*rows, finger);
  ASSERT_TRUE(opened.page);
  auto browser = opened.browser;
  auto page = opened.page;
  const kit::Point middle{160, 300};

  // A double tap zooms in over half a second, the next one back out; neither closes the viewer.
  auto drawnScale = [&] {
    return page->imageView()->layer()->presentation(kit::RunLoop::main().now()).transform.a;
  };
  finger.doubleTap(middle);
  finger.wait(0.25);
  EXPECT_GT(drawnScale(), 1.2);
  EXPECT_LT(drawnScale(), 1.9);
  finger.wait(0.3);
  EXPECT_DOUBLE_EQ(drawnScale(), 2);
  EXPECT_DOUBLE_EQ(page->zoomScale(), 2);
  EXPECT_EQ(page->imageView()->frame().size.width, 640);
  // The tall picture keeps its top at the top of the page, centred across.
  EXPECT_DOUBLE_EQ(page->imageView()->frame().minY() - page->contentOffset().y, 0);
  EXPECT_DOUBLE_EQ(page->contentOffset().x, 160);
  finger.doubleTap(middle);
  finger.wait(0.6);
  EXPECT_DOUBLE_EQ(page->zoomScale(), 1);
  EXPECT_EQ(page->imageView()->frame(), (kit::Rect{0, 0, 320, 1280}));
  EXPECT_TRUE(browser->superview());

  // Two fingers zoom freely until they pass 0.5 or 2 and stop at the first value beyond; a
  // picture made smaller than the page stays in its middle (this tall one from the top down).
  struct Pinch {
    double fingers;
    double low, high;
  };
  // (Open bounds: past the limits, not on them.)
  for (const Pinch& p : {Pinch{1.5, 1.4999, 1.5001}, Pinch{4, 2, 2.25}, Pinch{0.2, 0.4, 0.5}}) {
    finger.pinch(middle, p.fingers);
    EXPECT_GT(page->zoomScale(), p.low) << "fingers spread to " << p.fingers;
    EXPECT_LT(page->zoomScale(), p.high) << "fingers spread to " << p.fingers;
    if (p.fingers < 1) {
      const kit::Rect picture = page->imageView()->frame();
      EXPECT_NEAR(picture.midX() - page->contentOffset().x, 160, 1e-6);
      EXPECT_NEAR(picture.minY(), 0, 1e-6);
      EXPECT_NEAR(picture.size.width, 320 * page->zoomScale(), 1e-6);
    }
    finger.wait(0.6);
    finger.doubleTap(middle);
    finger.wait(0.6);
    EXPECT_NEAR(page->zoomScale(), 1, 1e-9) << "after the pinch to " << p.fingers;
  }
  EXPECT_TRUE(browser->superview());

  // One tap waits out the double-tap window, then the picture flies back into the row.
  finger.tap(middle);
  finger.wait(0.2);
  EXPECT_FALSE(page->superview()->isHidden());
  finger.wait(0.2);
  EXPECT_TRUE(page->superview()->isHidden());
  EXPECT_FALSE(kit::Application::shared().isStatusBarHidden());
  const auto flying = childOf<kit::ImageView>(browser);
  ASSERT_TRUE(flying);
  EXPECT_EQ(flying->frame(), rowPicture);
  // It leaves the middle at the page's width, and is cut as the row cuts its long picture
  // instead of being squashed into the row's shape.
  EXPECT_EQ(flying->contentMode(), media->contentMode());
  EXPECT_EQ(flying->contentMode(), kit::ContentMode::ScaleAspectFill);
  EXPECT_TRUE(flying->clipsToBounds());
  finger.wait(0.5);
  EXPECT_FALSE(browser->superview());
  EXPECT_FALSE(kit::Application::shared().isStatusBarHidden());
}

// A double tap zooms a tall picture in to show its top, centred across, wherever the member had
// scrolled the page.
TEST_F(GlimPhotoBrowserTest, DoubleTapOnAScrolledTallPictureShowsItsTopAndZoomsBackToWhereItWas) {
  auto rows = longRow();
  TouchDriver finger(*rows->window);
  const Opened opened = openFromRow(*rows, finger);
  ASSERT_TRUE(opened.page);
  auto browser = opened.browser;
  auto page = opened.page;
  rows->window->layoutPass();
  ASSERT_EQ(page->contentSize(), (kit::Size{320, 1280}));
  // The picture as drawn now, in window points: its layer's and the page's drawn values, the
  // page's visible top left being where the page's frame puts it.
  const auto drawnPicture = [&] {
    const double now = kit::RunLoop::main().now();
    const auto picture = page->imageView()->layer()->presentation(now);
    const auto shown = page->layer()->presentation(now);
    const kit::Point corner =
        page->superview()->convertPointTo(page->frame().origin, rows->window.get());
    const double width = picture.bounds.size.width * picture.transform.a;
    const double height = picture.bounds.size.height * picture.transform.d;
    return kit::Rect{corner.x + picture.position.x - width / 2 - shown.bounds.minX(),
                     corner.y + picture.position.y - height / 2 - shown.bounds.minY(), width,
                     height};
  };
  for (const double scrolled : {0.0, 300.0}) {
    SCOPED_TRACE(scrolled);
    // Scrolled by a finger that rests before it lifts, so the page does not glide on.
    if (scrolled > 0) finger.drag({160, 450}, {0, -scrolled}, 0.5);
    finger.wait(0.5);
    ASSERT_NEAR(page->contentOffset().y, scrolled, 12);
    const kit::Rect before = drawnPicture();
    ASSERT_NEAR(before.minY(), -page->contentOffset().y, 1e-6);
    finger.doubleTap({160, 300});
    finger.wait(GlimBrowserImageView::kDoubleTapZoomSeconds + 0.05);
    ASSERT_DOUBLE_EQ(page->zoomScale(), 2);
    const kit::Rect picture = drawnPicture();
    EXPECT_NEAR(picture.size.width, 640, 1e-6);
    EXPECT_NEAR(picture.minY(), 0, 1e-6);
    EXPECT_NEAR(picture.midX(), 160, 1e-6);
    // Zoomed out, the member is back where they were reading, not at the picture's top.
    finger.doubleTap({160, 300});
    finger.wait(GlimBrowserImageView::kDoubleTapZoomSeconds + 0.05);
    ASSERT_FALSE(page->isScaled());
    const kit::Rect after = drawnPicture();
    EXPECT_NEAR(after.minY(), before.minY(), 1e-6);
    EXPECT_NEAR(after.minX(), before.minX(), 1e-6);
    EXPECT_NEAR(after.size.width, before.size.width, 1e-6);
  }
}

// Holds every decode on the image loader's threads while closed. Shared with the decode hook, so
// a thread still waking in it finds it alive; the hook goes and the gate opens with the holder.
class DecodeGate {
 public:
  DecodeGate() {
    kit::setImageDecodeObserverForTesting([state = state_](std::string_view) {
      std::unique_lock lock(state->mutex);
      ++state->held;
      state->changed.wait(lock, [&] { return state->open; });
      --state->held;
    });
  }
  ~DecodeGate() {
    kit::setImageDecodeObserverForTesting({});
    release();
  }
  void close() {
    std::lock_guard lock(state_->mutex);
    state_->open = false;
  }
  void release() {
    std::lock_guard lock(state_->mutex);
    state_->open = true;
    state_->changed.notify_all();
  }
  int held() const {
    std::lock_guard lock(state_->mutex);
    return state_->held;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = true;
    int held = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The save spinner shows at the tap, while the picture is still being read and decoded, and goes
// when the save ends: the album's answer, a picture that does not decode, also after the viewer
// was closed meanwhile.
TEST_F(GlimPhotoBrowserTest, TheSaveSpinnerShowsAtTheTapAndGoesWhenTheSaveEnds) {
  struct Case {
    const char* name;
    bool broken;  // the cached bytes are no picture
    bool closed;  // the viewer is closed while the decode is held
    const char* notice;
  };
  const Case cases[] = {
      {"saved", false, false, GlimPhotoBrowser::kSaved},
      {"no picture", true, false, GlimPhotoBrowser::kSaveFailed},
      {"viewer closed", false, true, GlimPhotoBrowser::kSaved},
  };
  size_t files = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto rows = longRow();
    if (c.broken) {
      ASSERT_TRUE(kit::ImageCache::shared().storeImageDataToDisk("no picture here",
                                                                 "http://127.0.0.1:9/l.jpg"));
    }
    TouchDriver finger(*rows->window);
    auto browser = openFromRow(*rows, finger).browser;
    ASSERT_TRUE(browser);
    finger.wait(1.1);
    const auto spinner = [&] { return findIn<kit::ActivityIndicatorView>(rows->window); };
    const auto notice = [&] { return labelShowing(rows->window, c.notice); };
    ASSERT_FALSE(spinner());

    DecodeGate gate;
    gate.close();
    finger.tap(*button(browser, 5, 568 - 40));
    ASSERT_TRUE(spinner()) << "at the tap";
    EXPECT_TRUE(spinner()->isAnimating());
    ASSERT_TRUE(runUntil(finger, [&] { return gate.held() > 0; }));
    EXPECT_TRUE(spinner()) << "while the decode is held";
    EXPECT_FALSE(notice());
    if (c.closed) {
      finger.tap(*button(browser, 15, 20));
      finger.wait(0.5);
      ASSERT_FALSE(browser->superview());
      const std::weak_ptr<GlimPhotoBrowser> closed = browser;
      browser.reset();
      EXPECT_TRUE(closed.expired()) << "the closed viewer is gone";
    }

    gate.release();
    ASSERT_TRUE(runUntil(finger, [&] { return notice() != nullptr; }));
    EXPECT_FALSE(spinner());
    files += !c.broken;
    EXPECT_EQ(albumFiles(home.path() / "album").size(), files);
    finger.wait(1.1);
  }
}

// A viewer opened straight, on a GIF whose full-size download fails.
class GifRow : public GlimPhotoBrowserDelegate {
 public:
  std::string address = "http://127.0.0.1:9/g.gif";
  kit::ImagePtr placeholder = blankImage(10, 40);
  kit::ImagePtr placeholderImageForIndex(GlimPhotoBrowser*, long) override { return placeholder; }
  kit::Json setShareData() override {
    return kit::Json{{"title", "动图"}, {"id", 7}, {"imageUrl", address}};
  }
  kit::Json setShareCount() override { return "3"; }
  std::optional<std::string> highQualityImageURLForIndex(GlimPhotoBrowser*, long) override {
    return address;
  }
};

// Two still pages straight from their placeholders.
class TwoPictures : public GlimPhotoBrowserDelegate {
 public:
  kit::ImagePtr placeholder = blankImage(100, 60);
  kit::ImagePtr placeholderImageForIndex(GlimPhotoBrowser*, long) override { return placeholder; }
  kit::Json setShareData() override { return kit::Json{{"title", "两张"}, {"id", 8}}; }
  kit::Json setShareCount() override { return 1234; }
};

TEST_F(GlimPhotoBrowserTest, PagingAwayResetsTheLeftPageAfterHalfASecondAndNoOther) {
  auto pictures = std::make_shared<TwoPictures>();
  PhotoBrowserAsk ask;
  ask.delegate = pictures;
  ask.imageCount = 2;
  auto browser = openInWindow({10, 100, 100, 60}, ask);
  TouchDriver finger(*window);
  finger.wait(0.5);
  const auto strip = childOf<kit::ScrollView>(browser);
  ASSERT_TRUE(strip);
  const auto pages = childrenOf<GlimBrowserImageView>(strip);
  ASSERT_EQ(pages.size(), 2u);
  const double stride = strip->bounds().size.width;  // a page and its gap

  // The share button: the count's width plus 20, 15 from the right edge, its image 5 left.
  const auto share = childOf<kit::Button>(browser, [](const kit::Button& b) {
    return b.titleForState(kit::ControlStateNormal) == "1234";
  });
  ASSERT_TRUE(share);
  EXPECT_NEAR(share->frame().maxX(), 320 - 15, 1e-9);
  EXPECT_EQ(share->imageEdgeInsets(), (kit::EdgeInsets{0, -5, 0, 0}));

  // The second page zoomed, then the first; back on the first, the second keeps its zoom.
  strip->setContentOffset({stride, 0});
  finger.doubleTap({160, 284});
  finger.wait(0.6);
  ASSERT_TRUE(pages[1]->isScaled());
  strip->setContentOffset({0, 0});
  finger.doubleTap({160, 284});
  finger.wait(0.6);
  ASSERT_TRUE(pages[0]->isScaled());
  EXPECT_TRUE(pages[1]->isScaled());

  // Pulled more than 150 points away while still the nearest, the first page goes back to 1
  // once half a second is over.
  strip->setContentOffset({160, 0});
  finger.wait(0.4);
  EXPECT_TRUE(pages[0]->isScaled());
  finger.wait(0.2);
  EXPECT_FALSE(pages[0]->isScaled());
  EXPECT_TRUE(pages[1]->isScaled());

  // The window changes its frame: the viewer follows and the current page drops its zoom.
  strip->setContentOffset({0, 0});
  finger.doubleTap({160, 284});
  finger.wait(0.6);
  ASSERT_TRUE(pages[0]->isScaled());
  window->setFrame({0, 0, 400, 600});
  EXPECT_EQ(browser->frame(), (kit::Rect{0, 0, 400, 600}));
  EXPECT_FALSE(pages[0]->isScaled());
}

TEST_F(GlimPhotoBrowserTest, FailedDownloadKeepsThePlaceholderAndAGifSavesItsBytes) {
  auto row = std::make_shared<GifRow>();
  PhotoBrowserAsk ask;
  ask.delegate = row;
  ask.currentImageIndex = 3;  // past the one page: clamped
  auto browser = openInWindow({10, 100, 100, 100}, ask);
  TouchDriver finger(*window);
  EXPECT_EQ(browser->currentImageIndex(), 0);
  auto page = findIn<GlimBrowserImageView>(browser);
  ASSERT_TRUE(page);
  EXPECT_TRUE(findIn<GlimWaitingView>(page));
  ASSERT_TRUE(runUntil(finger, [&] { return !page->isLoading(); }));
  EXPECT_FALSE(findIn<GlimWaitingView>(page));
  EXPECT_EQ(page->image(), row->placeholder);
  auto failed = labelShowing(page, GlimBrowserImageView::kLoadFailed);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->frame(), (kit::Rect{80, 269, 160, 30}));

  // Nothing cached and nothing downloaded: the failure notice, no file.
  finger.wait(0.5);
  finger.tap(*button(browser, 5, 568 - 40));
  EXPECT_TRUE(labelShowing(window, GlimPhotoBrowser::kSaveFailed));
  EXPECT_TRUE(albumFiles(home.path() / "album").empty());

  // Once the GIF is cached its bytes go to the album unchanged.
  ASSERT_TRUE(kit::ImageCache::shared().storeImageDataToDisk(kGif, "http://127.0.0.1:9/g.gif"));
  finger.wait(1.1);
  finger.tap(*button(browser, 5, 568 - 40));
  ASSERT_TRUE(
      runUntil(finger, [&] { return labelShowing(window, GlimPhotoBrowser::kSaved) != nullptr; }));
  const auto files = albumFiles(home.path() / "album");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(kit::files::readBytes(files[0]), kGif);
}

// The viewer counts a share as its sheet opens, whatever the member then does; the answer is
// not used and the button keeps its count.
TEST_F(GlimPhotoBrowserTest, OpeningTheSheetCountsOnceEvenWhenCancelled) {
  kit::testing::FakeTransport net;
  net.respondJson("POST", "/Info/UpdateShareCount", {{"Status", "y"}});
  MirthlyManager::setApiHost("http://api.test");
  auto row = std::make_shared<GifRow>();
  PhotoBrowserAsk ask;
  ask.delegate = row;
  auto browser = openInWindow({10, 100, 100, 100}, ask);
  TouchDriver finger(*window);
  const auto share = childOf<kit::Button>(browser, titled<kit::Button>("3"));
  ASSERT_TRUE(share);
  finger.wait(1.1);
  finger.tap(*share);
  finger.wait(0.5);
  const auto cancel = findIn<kit::Button>(window, titled<kit::Button>("取消"));
  ASSERT_TRUE(cancel) << "the sheet is up";
  finger.tap(*cancel);
  finger.wait(0.5);
  const auto counts = net.requestsTo("/Info/UpdateShareCount");
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts[0].formValue("id"), "7");
  EXPECT_EQ(counts[0].formValue("type"), "1");
  EXPECT_EQ(share->currentTitle(), "3");
  MirthlyManager::setApiHost("");
}

TEST_F(GlimPhotoBrowserTest, DownloadedGifIsSavedAsSentAndSharedThroughTheShareModule) {
  DemoServerFixture demo;
  ASSERT_TRUE(demo.start());
  kit::UserDefaults::standard().setObject("shareDomain", "s.test");
  httplib::Client client("127.0.0.1", demo.port());
  std::string gifPath;
  if (auto list = client.Post("/image", "", "application/x-www-form-urlencoded")) {
    for (const kit::Json& r :
         kit::Json::parse(list->body, nullptr, false).value("List", kit::Json::array())) {
      const std::string path = r.value("Img_Url", "");
      if (path.size() > 4 && path.ends_with(".gif")) gifPath = path;
    }
  }
  ASSERT_FALSE(gifPath.empty());
  auto sent = client.Get(gifPath);
  ASSERT_TRUE(sent && sent->status == 200);

  auto row = std::make_shared<GifRow>();
  row->address = ContentRecord::imageAddress(gifPath);
  PhotoBrowserAsk ask;
  ask.delegate = row;
  auto browser = openInWindow({10, 100, 100, 100}, ask);
  TouchDriver finger(*window);
  auto page = findIn<GlimBrowserImageView>(browser);
  ASSERT_TRUE(page);

  // The full-size GIF arrives under the ring and plays in place of the placeholder.
  EXPECT_TRUE(findIn<GlimWaitingView>(page));
  ASSERT_TRUE(runUntil(finger, [&] { return !page->isLoading(); }));
  finger.wait(0.5);
  EXPECT_FALSE(findIn<GlimWaitingView>(page));
  ASSERT_TRUE(page->image());
  EXPECT_NE(page->image(), row->placeholder);
  EXPECT_TRUE(page->image()->isAnimated());

  // Only the viewer downloaded it, and the album still gets the very bytes the host sent.
  EXPECT_FALSE(kit::ImageCache::shared().diskImageData(row->address));
  finger.tap(*button(browser, 5, 568 - 40));
  ASSERT_TRUE(
      runUntil(finger, [&] { return labelShowing(window, GlimPhotoBrowser::kSaved) != nullptr; }));
  const auto files = albumFiles(home.path() / "album");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(kit::files::readBytes(files[0]), sent->body);

  // Share: the sheet, WeChat friends, one outbox line, and the share counted.
  const auto share = childOf<kit::Button>(browser, titled<kit::Button>("3"));
  ASSERT_TRUE(share);
  finger.wait(1.1);
  finger.tap(*share);
  finger.wait(0.5);
  const auto wechat = findIn<VexActivityItem>(window, titled<VexActivityItem>("微信好友"));
  ASSERT_TRUE(wechat);
  finger.tap(*wechat);
  ASSERT_TRUE(
      runUntil(finger, [&] { return std::filesystem::exists(kit::ShareService::outboxPath()); }));
  std::ifstream in(kit::ShareService::outboxPath());
  std::vector<kit::Json> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(kit::Json::parse(line));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].value("title", ""), "分享一张搞笑的图片");
  EXPECT_EQ(lines[0].value("text", ""), "动图");
  EXPECT_EQ(lines[0].value("url", ""), "http://s.test/i/detail/7.html");
  EXPECT_EQ(lines[0].value("result", ""), "success");
  EXPECT_GT(lines[0].value("imageBytes", 0), 0);
  ASSERT_TRUE(runUntil(finger, [&] { return !demo.requestsTo("/Info/UpdateShareCount").empty(); }));
  MirthlyManager::setApiHost("");
  demo.stop();
}

}  // namespace
}  // namespace mirthly::testing
