// Where the rows and the photo viewer decode their pictures: opening the viewer, saving from it
// and tapping a GIF row decode on the image loader's threads, never on the main thread, whether
// the picture comes from the disk cache or over the network. A test decoder records the thread
// of every decode.

#include <cairo.h>

#include <httplib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CellTestSupport.h"
#include "RowTable.h"
#include "cells/GlimBrowserImageView.h"
#include "cells/GlimPhotoBrowser.h"
#include "cells/ImageTableViewCell.h"
#include "kit/codec/Gif.h"
#include "kit/media/ImageCache.h"
#include "kit/media/ImageData.h"
#include "kit/media/ImageLoader.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/media/PngCodec.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/Label.h"

namespace mirthly::testing {
namespace {

using kit::testing::TouchDriver;

kit::ImagePtr filled(int width, int height) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0.2, 0.4, 0.6);
  cairo_paint(cr);
  cairo_destroy(cr);
  auto image = kit::Image::fromSurface(surface);
  cairo_surface_destroy(surface);
  return image;
}

// A GIF of two 2×2 frames, red then green, that loops.
std::string twoFrameGif() {
  std::vector<kit::codec::Surface> frames;
  std::vector<cairo_surface_t*> pointers;
  for (double green : {0.0, 1.0}) {
    frames.emplace_back(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 2, 2));
    cairo_t* cr = cairo_create(frames.back().get());
    cairo_set_source_rgb(cr, 1 - green, green, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    pointers.push_back(frames.back().get());
  }
  return kit::codec::Gif::encode(pointers, 10).value_or("");
}

class DecodeThreadTest : public CellTest {
 protected:
  DecodeThreadTest() {
    kit::Screen::main().setSize({320, 568});
    kit::PhotoAlbum::shared().setFolder(home.path() / "album");
    GlimPhotoBrowser::registerAsOpener();
    // The pictures the network sends, on loopback; one request a connection, so the server
    // stops at once.
    server.set_keep_alive_max_count(1);
    const auto tall = kit::PngCodec::encode(*filled(100, 400));
    server.Get("/net.png", [tall](const httplib::Request&, httplib::Response& res) {
      res.set_content(*tall, "image/png");
    });
    server.Get("/net.gif", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(twoFrameGif(), "image/gif");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    EXPECT_GT(port, 0);
    thread = std::thread([this] { server.listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server.is_running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    host = "http://127.0.0.1:" + std::to_string(port);
    kit::Configuration::shared().set("image_host", host);
    kit::setImageDecodeObserverForTesting([this](std::string_view) {
      std::lock_guard lock(mutex);
      decodeThreads.push_back(std::this_thread::get_id());
    });
  }
  ~DecodeThreadTest() override {
    kit::setImageDecodeObserverForTesting({});
    server.stop();
    if (thread.joinable()) thread.join();
    kit::PhotoAlbum::shared().setFolder({});
  }

  // The row's own bundle pictures decode as it is filled: only what the touches start counts.
  void forgetDecodes() {
    std::lock_guard lock(mutex);
    decodeThreads.clear();
  }

  // How many decodes there were, and how many of them ran on the main thread.
  std::pair<size_t, size_t> decodes() {
    std::lock_guard lock(mutex);
    size_t onMain = 0;
    for (const auto& id : decodeThreads) onMain += id == mainThread;
    return {decodeThreads.size(), onMain};
  }

  using Rows = RowTable<ImageTableViewCell, ImageTableViewCellDelegate>;
  std::shared_ptr<Rows> rowOf(const std::string& path, int width, int height) {
    auto rows = std::make_shared<Rows>();
    rows->upKey = "Img_UpCount";
    rows->downKey = "Img_DownCount";
    rows->records.push_back(kit::makeRecord({{"Img_Url", path},
                                             {"Img_Width", width},
                                             {"Img_Height", height},
                                             {"Img_ID", 31},
                                             {"Img_Content", "图"},
                                             {"Img_ShareCount", "6"}}));
    rows->show();
    return rows;
  }

  // Opens the viewer from the long picture row of `path`, saves its picture and closes it.
  void openAndSave(const std::string& path) {
    auto rows = rowOf(path, 100, 400);
    TouchDriver finger(*rows->window);
    forgetDecodes();
    finger.tap(*partsOf(*rows->row(0)).media);
    auto browser = findIn<GlimPhotoBrowser>(rows->window);
    ASSERT_TRUE(browser);
    auto page = findIn<GlimBrowserImageView>(browser);
    ASSERT_TRUE(page);
    ASSERT_TRUE(runUntil(finger, [&] {
      return !page->isLoading() && page->image() && page->image()->size() == kit::Size{100, 400};
    }));
    finger.wait(0.5);
    const auto save = childOf<kit::Button>(browser, [](const kit::Button& button) {
      return button.frame().origin == kit::Point{5, 568 - 40};
    });
    ASSERT_TRUE(save);
    finger.tap(*save);
    ASSERT_TRUE(runUntil(finger, [&] {
      return findIn<kit::Label>(rows->window, [](const kit::Label& label) {
               return label.text() == GlimPhotoBrowser::kSaved;
             }) != nullptr;
    }));
    finger.wait(1.1);
  }

  // Taps the GIF row of `path` and waits until it plays.
  void tapToPlay(const std::string& path) {
    auto rows = rowOf(path, 100, 80);
    TouchDriver finger(*rows->window);
    forgetDecodes();
    auto box = std::dynamic_pointer_cast<kit::ImageView>(partsOf(*rows->row(0)).media);
    ASSERT_TRUE(box);
    finger.tap(*box);
    ASSERT_TRUE(runUntil(finger, [&] { return box->image() && box->image()->isAnimated(); }));
  }

  httplib::Server server;
  std::thread thread;
  std::string host;
  std::mutex mutex;
  std::vector<std::thread::id> decodeThreads;
  const std::thread::id mainThread = std::this_thread::get_id();
  kit::ImageLoader::Suspension noListDownloads;  // only the viewer and the tap decode
};

TEST_F(DecodeThreadTest, TheViewersOpenAndSaveDecodeOffTheMainThread) {
  // From the disk cache: the page's picture and the picture saved.
  const auto png = kit::PngCodec::encode(*filled(100, 400));
  ASSERT_TRUE(kit::ImageCache::shared().storeImageDataToDisk(*png, host + "/disk.png"));
  openAndSave("/disk.png");
  EXPECT_GE(decodes().first, 2u);
  EXPECT_EQ(decodes().second, 0u);

  // Over the network: the page's download, and the save from the bytes it downloaded.
  openAndSave("/net.png");
  EXPECT_GE(decodes().first, 2u);
  EXPECT_EQ(decodes().second, 0u);
}

TEST_F(DecodeThreadTest, TheGifTapDecodesOffTheMainThread) {
  ASSERT_TRUE(kit::ImageCache::shared().storeImageDataToDisk(twoFrameGif(), host + "/disk.gif"));
  tapToPlay("/disk.gif");
  EXPECT_GE(decodes().first, 1u);
  EXPECT_EQ(decodes().second, 0u);

  tapToPlay("/net.gif");
  EXPECT_GE(decodes().first, 1u);
  EXPECT_EQ(decodes().second, 0u);
}

}  // namespace
}  // namespace mirthly::testing
