// The photo viewer driven by real touches: opened from a long picture row, saved to the album
// and closed.

#include <cairo.h>

#include <chrono>
#include <thread>

#include "CellTestSupport.h"
#include "RowTable.h"
#include "cells/GlimBrowserImageView.h"
#include "cells/GlimPhotoBrowser.h"
#include "cells/GlimWaitingView.h"
#include "cells/ImageTableViewCell.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/RunLoop.h"
#include "kit/media/ImageCache.h"
#include "kit/media/ImageLoader.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/media/PngCodec.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"

namespace mirthly::testing {
namespace {

using kit::testing::TouchDriver;

kit::ImagePtr blankImage(int width, int height) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0.2, 0.4, 0.6);
  cairo_paint(cr);
  cairo_destroy(cr);
  auto image = kit::Image::fromSurface(surface);
  cairo_surface_destroy(surface);
  return image;
}

// A 1×1 GIF, saved byte for byte.
const std::string kGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff"
                       "!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00"
                       "\x02\x02\x44\x01\x00;",
                       43);

template <class T>
std::shared_ptr<T> findIn(const std::shared_ptr<kit::View>& root) {
  if (auto hit = std::dynamic_pointer_cast<T>(root)) return hit;
  for (const auto& child : root->subviews()) {
    if (auto hit = findIn<T>(child)) return hit;
  }
  return nullptr;
}

std::shared_ptr<kit::Label> labelShowing(const std::shared_ptr<kit::View>& root,
                                         const std::string& text) {
  if (auto label = std::dynamic_pointer_cast<kit::Label>(root); label && label->text() == text) {
    return label;
  }
  for (const auto& child : root->subviews()) {
    if (auto hit = labelShowing(child, text)) return hit;
  }
  return nullptr;
}

std::vector<std::filesystem::path> albumFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  if (!std::filesystem::exists(folder)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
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

  // Lets the loop run until `done` holds: downloads and album writes answer from other threads.
  template <class Done>
  bool runUntil(TouchDriver& finger, Done done) {
    for (int i = 0; i < 500 && !done(); ++i) {
      finger.wait(0.05);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }

  std::shared_ptr<kit::Button> button(const GlimPhotoBrowser& browser, double x, double y) {
    for (const auto& child : browser.subviews()) {
      auto b = std::dynamic_pointer_cast<kit::Button>(child);
      if (b && b->frame().origin.x == x && b->frame().origin.y == y) return b;
    }
    return nullptr;
  }

  kit::ImageLoader::Suspension noListDownloads;
};

TEST_F(GlimPhotoBrowserTest, LongRowOpensFromItsPictureSavesAndCloses) {
  const std::string address = "http://127.0.0.1:9/l.jpg";
  const auto png = kit::PngCodec::encode(*blankImage(100, 400));
  ASSERT_TRUE(png);
  ASSERT_TRUE(kit::ImageCache::shared().storeImageDataToDisk(*png, address));

  auto rows = std::make_shared<RowTable<ImageTableViewCell, ImageTableViewCellDelegate>>();
  rows->upKey = "Img_UpCount";
  rows->downKey = "Img_DownCount";
  rows->records.push_back(kit::makeRecord({{"Img_Url", "/l.jpg"}, {"Img_Width", 100},
                                           {"Img_Height", 400}, {"Img_ID", 31},
                                           {"Img_Content", "长图"}, {"Img_ShareCount", "6"}}));
  rows->show();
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
  std::shared_ptr<kit::View> flying;
  for (const auto& child : browser->subviews()) {
    if (std::dynamic_pointer_cast<kit::ImageView>(child)) flying = child;
  }
  ASSERT_TRUE(flying);
  const auto drawn = flying->layer()->presentation(kit::RunLoop::main().now());
  EXPECT_EQ(drawn.position, rowPicture.center());
  EXPECT_EQ(drawn.bounds.size, rowPicture.size);
  finger.wait(0.5);
  EXPECT_FALSE(flying->superview());
  EXPECT_FALSE(page->superview()->isHidden());

  // The full picture from the disk cache, full width and scrolling down.
  ASSERT_TRUE(page->image());
  EXPECT_EQ(page->image()->size(), (kit::Size{100, 400}));
  EXPECT_EQ(page->contentSize(), (kit::Size{320, 1280}));

  // Save writes the cached picture into the album.
  auto save = button(*browser, 5, 568 - 40);
  ASSERT_TRUE(save);
  finger.tap(*save);
  ASSERT_TRUE(runUntil(finger, [&] { return labelShowing(rows->window, GlimPhotoBrowser::kSaved) != nullptr; }));
  EXPECT_EQ(albumFiles(home.path() / "album").size(), 1u);
  finger.wait(1.1);
  EXPECT_FALSE(labelShowing(rows->window, GlimPhotoBrowser::kSaved));

  // Closing: back slides it out and removes it, and nothing is built again on the way out.
  browser->back();
  finger.wait(0.6);
  EXPECT_FALSE(browser->superview());
  EXPECT_FALSE(findIn<GlimPhotoBrowser>(rows->window));
  EXPECT_FALSE(kit::Application::shared().isStatusBarHidden());
  EXPECT_EQ(browser->subviews().size(), 5u);  // pages, caption, save, share, back: once
}

// A viewer opened straight, on a GIF whose full-size download fails.
class GifRow : public GlimPhotoBrowserDelegate {
 public:
  kit::ImagePtr placeholder = blankImage(10, 40);
  kit::ImagePtr placeholderImageForIndex(GlimPhotoBrowser*, long) override { return placeholder; }
  kit::Json setShareData() override {
    return kit::Json{{"title", "动图"}, {"id", 7}, {"imageUrl", "http://127.0.0.1:9/g.gif"}};
  }
  kit::Json setShareCount() override { return "3"; }
  std::optional<std::string> highQualityImageURLForIndex(GlimPhotoBrowser*, long) override {
    return "http://127.0.0.1:9/g.gif";
  }
};

TEST_F(GlimPhotoBrowserTest, FailedDownloadKeepsThePlaceholderAndAGifSavesItsBytes) {
  auto window = kit::Window::create({0, 0, 320, 568});
  window->makeKeyAndVisible();
  auto source = std::make_shared<kit::View>(kit::Rect{10, 100, 100, 100});
  window->addSubview(source);
  auto row = std::make_shared<GifRow>();
  PhotoBrowserAsk ask;
  ask.sourceImagesContainerView = source;
  ask.delegate = row;
  ask.currentImageIndex = 3;  // past the one page: clamped
  auto browser = GlimPhotoBrowser::open(ask);
  window->layoutPass();
  TouchDriver finger(*window);
  EXPECT_EQ(browser->currentImageIndex(), 0);
  auto page = findIn<GlimBrowserImageView>(browser);
  ASSERT_TRUE(page);
  EXPECT_TRUE(findIn<GlimWaitingView>(page));
  ASSERT_TRUE(runUntil(finger, [&] { return !page->isLoading(); }));
  EXPECT_FALSE(findIn<GlimWaitingView>(page));
  EXPECT_EQ(page->image(), row->placeholder);

  // Nothing cached and nothing downloaded: the failure notice, no file.
  finger.wait(0.5);
  finger.tap(*button(*browser, 5, 568 - 40));
  EXPECT_TRUE(labelShowing(window, GlimPhotoBrowser::kSaveFailed));
  EXPECT_TRUE(albumFiles(home.path() / "album").empty());

  // Once the GIF is cached its bytes go to the album unchanged.
  ASSERT_TRUE(kit::ImageCache::shared().storeImageDataToDisk(kGif, "http://127.0.0.1:9/g.gif"));
  finger.wait(1.1);
  finger.tap(*button(*browser, 5, 568 - 40));
  ASSERT_TRUE(runUntil(finger, [&] { return labelShowing(window, GlimPhotoBrowser::kSaved) != nullptr; }));
  const auto files = albumFiles(home.path() / "album");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(kit::files::readBytes(files[0]), kGif);
}

}  // namespace
}  // namespace mirthly::testing
