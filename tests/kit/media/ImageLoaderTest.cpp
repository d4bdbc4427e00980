// The image loader against a real loopback HTTP server: caches, progress, cancel on a new
// address, the retry option, disk lookups, plain downloads, and caches emptied under it.

#include <gtest/gtest.h>

#include <future>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ImageServer.h"
#include "TestPictures.h"
#include "kit/foundation/Dispatch.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/RunLoop.h"
#include "kit/media/ImageCache.h"
#include "kit/media/ImageData.h"
#include "kit/media/ImageDecodeQueue.h"
#include "kit/media/ImageDownloader.h"
#include "kit/media/ImageLoader.h"
#include "kit/media/WebImage.h"
#include "kit/testing/SolidPng.h"
#include "kit/testing/TestHome.h"

namespace {

using kit::ImageCacheType;
using kit::ImagePtr;

// A PNG of noise, large enough (about 50 KB) to arrive in several pieces.
std::string noisePng(int side) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
  cairo_surface_flush(surface);
  std::uint32_t seed = 7;
  auto* data = cairo_image_surface_get_data(surface);
  for (int y = 0; y < side; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(
        data + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface));
    for (int x = 0; x < side; ++x) {
      seed = seed * 1664525u + 1013904223u;
      row[x] = 0xFF000000u | (seed >> 8);
    }
  }
  cairo_surface_mark_dirty(surface);
  ImagePtr image = kit::Image::fromSurface(surface);
  cairo_surface_destroy(surface);
  return *kit::PNGRepresentation(image);
}

// What one load reported.
struct Load {
  std::shared_ptr<int> target = std::make_shared<int>(0);
  std::vector<ImagePtr> shown;  // every image the view was given, placeholder first
  std::atomic<int> progressReports{0};
  std::atomic<std::int64_t> lastReceived{0}, lastExpected{0};
  bool done = false;
  bool completedInsideTheCall = false;
  ImagePtr image;
  std::optional<int> errorCode;
  ImageCacheType cacheType = ImageCacheType::None;
};

class ImageLoaderTest : public ::testing::Test {
 protected:
  ImageLoaderTest() : loader_(cache_, downloader_) {
    png_ = noisePng(110);
    gif_ = mediatest::makeSolidGif(20, 4);
    server_.serve("/pic.png", png_);
    server_.serve("/anim.gif", gif_, "image/gif");
    server_.serve("/text", mediatest::nonImageBody(), "image/png");
  }
  ~ImageLoaderTest() override {
    // Nothing may still run into this fixture's loader once it is gone.
    server_.release();
    kit::ImageDecodeQueue::shared().waitIdle();
    kit::dispatch::global().waitIdle();
    kit::RunLoop::main().runUntil([] { return kit::RunLoop::main().pendingTaskCount() == 0; }, 2);
    kit::ImageDecodeQueue::shared().waitIdle();
    kit::dispatch::global().waitIdle();
  }

  void start(Load& load, const std::string& path, const ImagePtr& placeholder = nullptr,
             unsigned options = 0) {
    // Shared with the completion, which usually runs after this call has returned.
    auto inCall = std::make_shared<bool>(true);
    loader_.loadImage(
        load.target, "", server_.url(path), placeholder, options,
        [&load](const ImagePtr& image) { load.shown.push_back(image); },
        [&load](std::int64_t received, std::int64_t expected) {
          load.lastReceived = received;
          load.lastExpected = expected;
          ++load.progressReports;
          // Reports come on the network thread: wake the main loop that waits for them.
          kit::RunLoop::main().wake();
        },
        [&load, inCall](const ImagePtr& image, const kit::HttpError* error,
                        ImageCacheType cacheType, const std::string&) {
          EXPECT_TRUE(kit::RunLoop::isMainThread());
          load.done = true;
          load.completedInsideTheCall = *inCall;
          load.image = image;
          load.errorCode = error ? std::optional<int>(error->code) : std::nullopt;
          load.cacheType = cacheType;
        });
    *inCall = false;
  }
  void wait(const Load& load) {
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return load.done; }, 10));
  }
  // Lets a few real-time turns of the loop pass (for things that must not happen).
  void settle() {
    kit::RunLoop::main().runUntil([] { return false; }, 0.3);
  }

  kit::testing::TestHome home_;
  mediatest::ImageServer server_;
  kit::ImageCache cache_;
  kit::ImageDownloader downloader_;
  kit::ImageLoader loader_;
  std::string png_, gif_;
};

TEST_F(ImageLoaderTest, DownloadThenMemoryHitThenDiskHit) {
  const ImagePtr placeholder = mediatest::makePatternImage(2, 2);
  Load first;
  start(first, "/pic.png", placeholder);
  ASSERT_EQ(first.shown.size(), 1u);
  EXPECT_EQ(first.shown[0], placeholder) << "the placeholder shows at once";
  wait(first);
  ASSERT_TRUE(first.image);
  EXPECT_FALSE(first.errorCode);
  EXPECT_EQ(first.cacheType, ImageCacheType::None);
  EXPECT_EQ(first.image->size(), (kit::Size{110, 110}));
  ASSERT_EQ(first.shown.size(), 2u);
  EXPECT_EQ(first.shown[1], first.image);
  EXPECT_GE(first.progressReports, 1);
  EXPECT_EQ(first.lastReceived, static_cast<std::int64_t>(png_.size()));
  EXPECT_EQ(first.lastExpected, static_cast<std::int64_t>(png_.size()));
  EXPECT_EQ(cache_.diskImageData(server_.url("/pic.png")), png_);
  EXPECT_TRUE(cache_.diskPathForKey(server_.url("/pic.png")).string().find("Library/Caches") !=
              std::string::npos);

  Load second;
  start(second, "/pic.png");
  EXPECT_TRUE(second.done && second.completedInsideTheCall) << "a memory hit completes at once";
  EXPECT_EQ(second.cacheType, ImageCacheType::Memory);
  EXPECT_EQ(second.image, first.image);
  EXPECT_EQ(second.progressReports, 0);

  cache_.setMemoryCacheEnabled(false);
  Load third;
  start(third, "/pic.png");
  wait(third);
  EXPECT_EQ(third.cacheType, ImageCacheType::Disk);
  ASSERT_TRUE(third.image);
  EXPECT_EQ(third.image->size(), (kit::Size{110, 110}));
  EXPECT_EQ(third.progressReports, 0);
  EXPECT_EQ(cache_.memoryCost(), 0u) << "nothing is kept in memory once it is switched off";
  EXPECT_EQ(server_.requestCount("/pic.png"), 1);
}

// No view shows a picture wider than the screen (375 points at scale 2): a larger one is kept
// at 750 pixels wide, downloaded or from the disk cache, with its size in points its own.
TEST_F(ImageLoaderTest, APictureWiderThanTheScreenIsKeptAtTheScreensPixels) {
  const struct {
    const char* path;
    std::string bytes;
    kit::Size size;
  } cases[] = {
      {"/huge.png", kit::testing::SolidPng::rgba(4096, 4096), {4096, 4096}},
      {"/wide.jpg",
       *kit::JPEGRepresentation(mediatest::makePatternImage(3000, 2000), 0.8),
       {3000, 2000}},
      {"/small.png", png_, {110, 110}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    server_.serve(c.path, c.bytes);
    cache_.setMemoryCacheEnabled(true);
    Load downloaded;
    start(downloaded, c.path);
    wait(downloaded);
    cache_.setMemoryCacheEnabled(false);
    Load fromDisk;
    start(fromDisk, c.path);
    wait(fromDisk);
    EXPECT_EQ(fromDisk.cacheType, ImageCacheType::Disk);
    for (const ImagePtr& image : {downloaded.image, fromDisk.image}) {
      ASSERT_TRUE(image);
      EXPECT_EQ(image->pixelWidth(), std::min(750, int(c.size.width)));
      EXPECT_NEAR(image->size().width, c.size.width, 1e-6);
      EXPECT_NEAR(image->size().height, c.size.height, c.size.height / 750);
    }
  }
}

TEST_F(ImageLoaderTest, GifArrivesAnimatedAndItsBytesAreStoredUnchanged) {
  Load load;
  start(load, "/anim.gif");
  wait(load);
  ASSERT_TRUE(load.image);
  EXPECT_EQ(load.image->images().size(), 4u);
  EXPECT_EQ(cache_.diskImageData(server_.url("/anim.gif")), gif_);
  EXPECT_FALSE(cache_.diskImageData(server_.url("/anim.gif?other")));
}

TEST_F(ImageLoaderTest, NewAddressOnTheSameViewCancelsTheOldLoad) {
  server_.serve("/slow.png", noisePng(120));
  server_.hold("/slow.png");
  Load old;
  start(old, "/slow.png");
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return old.progressReports > 0; }, 10));

  // The same view asks for another address: the new placeholder shows at once.
  Load next;
  next.target = old.target;
  const ImagePtr placeholder = mediatest::makePatternImage(3, 3);
  start(next, "/pic.png", placeholder);
  ASSERT_EQ(next.shown.size(), 1u);
  EXPECT_EQ(next.shown[0], placeholder);
  const int reportsAtCancel = old.progressReports;
  server_.release();
  wait(next);
  EXPECT_EQ(next.image->size(), (kit::Size{110, 110}));
  settle();
  EXPECT_FALSE(old.done) << "a cancelled load never completes";
  EXPECT_EQ(old.progressReports, reportsAtCancel) << "nor reports progress";
  EXPECT_EQ(old.shown.size(), 1u);
  EXPECT_FALSE(cache_.diskImageData(server_.url("/slow.png")));
}

TEST_F(ImageLoaderTest, LoadsOfOneAddressShareOneDownload) {
  server_.serve("/slow.png", noisePng(120));
  server_.hold("/slow.png");
  Load first;
  start(first, "/slow.png");
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return first.progressReports > 0; }, 10));
  // Its row goes and comes back in the same turn (its list reloads): the new load waits for the
  // download under way, and so does another view's.
  Load again;
  again.target = first.target;
  start(again, "/slow.png");
  Load second;
  start(second, "/slow.png");
  server_.release();
  wait(second);
  wait(again);
  settle();
  ASSERT_TRUE(second.image);
  EXPECT_EQ(again.image, second.image);
  EXPECT_EQ(again.cacheType, ImageCacheType::None);
  EXPECT_FALSE(first.done) << "the load that was left never completes";
  EXPECT_EQ(server_.requestCount("/slow.png"), 1);

  // Every load of an address that fails fails with it, from one request: one that comes while
  // the download runs waits for it. (Loads started in the same turn each look on disk first,
  // and one whose look ends after the download failed would ask again.)
  server_.hold("/text");
  Load broken;
  start(broken, "/text");
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return broken.progressReports > 0; }, 10));
  Load alsoBroken;
  start(alsoBroken, "/text");
  server_.release();
  wait(broken);
  wait(alsoBroken);
  EXPECT_EQ(broken.errorCode, alsoBroken.errorCode);
  EXPECT_TRUE(broken.errorCode);
  EXPECT_EQ(server_.requestCount("/text"), 1);
}

// Counts the decodes of one picture's bytes and holds each on its decoding thread until opened.
class DecodeGate {
 public:
  explicit DecodeGate(std::string bytes) : opened_(open_.get_future().share()) {
    kit::setImageDecodeObserverForTesting(
        [bytes = std::move(bytes), opened = opened_, decodes = decodes_](std::string_view seen) {
          if (seen != bytes) return;
          ++*decodes;
          kit::RunLoop::main().wake();
          opened.wait();
        });
  }
  // Never leaves a decode held, whatever the test asserted.
  ~DecodeGate() {
    open();
    kit::setImageDecodeObserverForTesting({});
  }
  DecodeGate(const DecodeGate&) = delete;
  DecodeGate& operator=(const DecodeGate&) = delete;

  void open() {
    if (!isOpen_.exchange(true)) open_.set_value();
  }
  int decodes() const { return *decodes_; }

 private:
  std::promise<void> open_;
  std::shared_future<void> opened_;
  std::atomic<bool> isOpen_{false};
  std::shared_ptr<std::atomic<int>> decodes_ = std::make_shared<std::atomic<int>>(0);
};

// Rows that show one picture ask for it together: its bytes on disk are read and decoded once,
// and every row gets that one image.
TEST_F(ImageLoaderTest, LoadsOfOneAddressOnDiskShareOneDecode) {
  ASSERT_TRUE(cache_.storeImageDataToDisk(png_, server_.url("/pic.png")));
  DecodeGate gate(png_);
  Load first, second, third;
  start(first, "/pic.png");
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return gate.decodes() > 0; }, 10));
  start(second, "/pic.png");
  start(third, "/pic.png");
  settle();
  gate.open();
  wait(first);
  wait(second);
  wait(third);
  EXPECT_EQ(gate.decodes(), 1);
  ASSERT_TRUE(first.image);
  EXPECT_EQ(second.image, first.image);
  EXPECT_EQ(third.image, first.image);
  EXPECT_EQ(third.cacheType, ImageCacheType::Disk);
  EXPECT_EQ(server_.requestCount("/pic.png"), 0);
}

// Every row left the picture while its downloaded bytes decode (its list reloads slowly): the
// decode goes on, and the row that comes back waits for it instead of asking and decoding again.
TEST_F(ImageLoaderTest, ALoadThatComesBackWhileTheDownloadDecodesWaitsForThatDecode) {
  DecodeGate gate(png_);
  Load first;
  start(first, "/pic.png");
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return gate.decodes() > 0; }, 10));
  loader_.cancelLoad(first.target.get());
  settle();
  Load again;
  start(again, "/pic.png");
  settle();
  gate.open();
  wait(again);
  ASSERT_TRUE(again.image);
  EXPECT_FALSE(first.done) << "the load that was left never completes";
  EXPECT_EQ(server_.requestCount("/pic.png"), 1);
  EXPECT_EQ(gate.decodes(), 1);
}

TEST_F(ImageLoaderTest, ALoadWhileTheDownloadedBytesGoToDiskWaitsForThemInsteadOfAskingAgain) {
  // With the memory cache off (as after a list's page), the disk is the only cache. The writes to
  // it are held: every thread of the background pool waits.
  cache_.setMemoryCacheEnabled(false);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  for (int i = 0; i < 16; ++i) kit::dispatch::global().async([released] { released.wait(); });
  Load first;
  start(first, "/pic.png");
  ASSERT_TRUE(kit::RunLoop::main().runUntil(
      [&] { return first.lastExpected > 0 && first.lastReceived == first.lastExpected; }, 10));
  // The download's completion comes at a later turn of the loop; its bytes cannot reach the disk.
  settle();
  Load second;
  start(second, "/pic.png");
  settle();
  release.set_value();
  wait(first);
  wait(second);
  ASSERT_TRUE(second.image);
  EXPECT_EQ(server_.requestCount("/pic.png"), 1);
}

TEST_F(ImageLoaderTest, FailedAddressIsAskedAgainOnlyWithTheRetryOption) {
  server_.serve("/flaky.png", png_);
  server_.failFirst("/flaky.png", 1, 500);

  Load failed;
  start(failed, "/flaky.png");
  wait(failed);
  EXPECT_EQ(failed.errorCode, kit::URLError::BadServerResponse);
  EXPECT_TRUE(loader_.hasFailedBefore(server_.url("/flaky.png")));

  const struct {
    unsigned options;
    std::optional<int> error;
    int requests;
  } steps[] = {
      {0, kit::kImageLoadFailedBeforeErrorCode, 1},  // refused without asking the server
      {kit::ImageLoadRetryFailed, std::nullopt, 2},  // asked again, and it works now
      {0, std::nullopt, 2},                          // no longer a failed address: from memory
  };
  for (const auto& step : steps) {
    Load load;
    start(load, "/flaky.png", nullptr, step.options);
    wait(load);
    EXPECT_EQ(load.errorCode, step.error) << step.options;
    EXPECT_EQ(server_.requestCount("/flaky.png"), step.requests);
  }
}

TEST_F(ImageLoaderTest, FailedDownloadsLeaveTheCacheUntouched) {
  const struct {
    const char* path;
    int error;
  } cases[] = {{"/text", kit::URLError::CannotDecodeContentData},
               {"/missing.png", kit::URLError::BadServerResponse}};
  const ImagePtr placeholder = mediatest::makePatternImage(2, 2);
  for (const auto& c : cases) {
    Load load;
    start(load, c.path, placeholder);
    wait(load);
    EXPECT_EQ(load.errorCode, c.error) << c.path;
    EXPECT_FALSE(load.image);
    EXPECT_EQ(load.shown.size(), 1u) << "the placeholder stays";
    EXPECT_FALSE(cache_.diskImageData(server_.url(c.path)));
  }
  EXPECT_TRUE(kit::files::subpaths(cache_.diskFolder()).empty());
  EXPECT_EQ(cache_.memoryCost(), 0u);

  // A host that refuses connections is the network's fault, not the address's.
  Load refused;
  loader_.loadImage(
      refused.target, "", "http://127.0.0.1:1/x.png", nullptr, 0, {}, {},
      [&](const ImagePtr&, const kit::HttpError* error, ImageCacheType, const std::string&) {
        refused.done = true;
        refused.errorCode = error ? std::optional<int>(error->code) : std::nullopt;
      });
  wait(refused);
  EXPECT_TRUE(refused.errorCode);
  EXPECT_FALSE(loader_.hasFailedBefore("http://127.0.0.1:1/x.png"));
}

TEST_F(ImageLoaderTest, PlainDownloadHandsBackImageAndBytesWithoutCaching) {
  bool done = false;
  ImagePtr image;
  std::string data;
  std::atomic<int> reports{0};
  auto task = downloader_.downloadImage(
      server_.url("/anim.gif"), [&](std::int64_t, std::int64_t) { ++reports; },
      [&](const ImagePtr& i, const std::string& d, const kit::HttpError* error) {
        EXPECT_FALSE(error);
        image = i;
        data = d;
        done = true;
      });
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return done; }, 10));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->images().size(), 4u);
  EXPECT_EQ(data, gif_);
  EXPECT_GE(reports, 1);
  EXPECT_FALSE(cache_.diskImageData(server_.url("/anim.gif")));
  EXPECT_FALSE(cache_.imageFromMemoryCache(server_.url("/anim.gif")));

  // A cancelled download never completes.
  server_.serve("/slow.png", noisePng(120));
  server_.hold("/slow.png");
  bool cancelledDone = false;
  auto slow = downloader_.downloadImage(
      server_.url("/slow.png"), {},
      [&](const ImagePtr&, const std::string&, const kit::HttpError*) { cancelledDone = true; });
  slow->cancel();
  server_.release();
  settle();
  EXPECT_FALSE(cancelledDone);
}

TEST_F(ImageLoaderTest, FilesRemovedUnderTheCacheAreMisses) {
  Load first;
  start(first, "/pic.png");
  wait(first);
  ASSERT_TRUE(cache_.diskImageData(server_.url("/pic.png")));

  // The settings screen empties Caches while the app runs.
  ASSERT_TRUE(kit::files::remove(kit::paths::caches()));
  cache_.setMemoryCacheEnabled(false);
  EXPECT_FALSE(cache_.diskImageData(server_.url("/pic.png")));
  EXPECT_FALSE(cache_.imageFromDiskCache(server_.url("/pic.png")));

  Load again;
  start(again, "/pic.png");
  wait(again);
  EXPECT_FALSE(again.errorCode);
  EXPECT_EQ(again.cacheType, ImageCacheType::None);
  EXPECT_EQ(server_.requestCount("/pic.png"), 2);
  EXPECT_EQ(cache_.diskImageData(server_.url("/pic.png")), png_) << "stored again";

  cache_.clearDisk();
  EXPECT_FALSE(cache_.diskImageData(server_.url("/pic.png")));
}

TEST_F(ImageLoaderTest, LoadsForViewsThatAreGoneEndQuietly) {
  Load load;
  start(load, "/pic.png");
  load.target.reset();
  settle();
  kit::RunLoop::main().runUntil([&] { return server_.requestCount("/pic.png") > 0; }, 5);
  settle();
  EXPECT_FALSE(load.done);
  EXPECT_EQ(load.shown.size(), 1u);

  // No address: the placeholder stays and the completion reports the error.
  bool emptyDone = false;
  auto target = std::make_shared<int>(0);
  loader_.loadImage(
      target, "", "", nullptr, 0, {}, {},
      [&](const ImagePtr& image, const kit::HttpError* error, ImageCacheType, const std::string&) {
        EXPECT_FALSE(image);
        EXPECT_TRUE(error);
        emptyDone = true;
      });
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return emptyDone; }, 5));
}

TEST(ImageCacheMemory, LeastRecentlyUsedGoFirstWithinTheBudget) {
  kit::testing::TestHome home;
  kit::ImageCache cache;
  const ImagePtr a = mediatest::makePatternImage(10, 10), b = mediatest::makePatternImage(10, 10),
                 c = mediatest::makePatternImage(10, 10),
                 huge = mediatest::makePatternImage(40, 40);
  cache.setMaxMemoryCost(1000);  // two of the 400-byte images fit, not three
  cache.storeImageInMemory(a, "a");
  cache.storeImageInMemory(b, "b");
  EXPECT_EQ(cache.imageFromMemoryCache("a"), a);  // a is now the most recent
  cache.storeImageInMemory(c, "c");
  EXPECT_EQ(cache.imageFromMemoryCache("a"), a);
  EXPECT_FALSE(cache.imageFromMemoryCache("b"));
  EXPECT_EQ(cache.imageFromMemoryCache("c"), c);
  EXPECT_EQ(cache.memoryCost(), 800u);
  cache.storeImageInMemory(huge, "huge");  // larger than the whole budget: not kept
  EXPECT_FALSE(cache.imageFromMemoryCache("huge"));
  EXPECT_EQ(cache.memoryCost(), 800u);
  // An animated image costs every frame.
  const ImagePtr gif = kit::animatedGIFWithData(mediatest::makeSolidGif(5, 3));
  EXPECT_EQ(kit::ImageCache::costOf(*gif), 5u * 5 * 4 * 3);
}

TEST(WebImage, ViewsAndButtonSlotsLoadIndependently) {
  kit::testing::TestHome home;
  mediatest::ImageServer server;
  server.serve("/a.png", *kit::PNGRepresentation(mediatest::makePatternImage(8, 6)));
  server.serve("/b.gif", mediatest::makeSolidGif(5, 3), "image/gif");
  kit::ImageLoader::shared().cache().clearMemory();

  auto view = kit::ImageView::create({0, 0, 50, 50});
  auto button = kit::Button::create();
  int done = 0;
  auto count = [&](const ImagePtr& image, const kit::HttpError* error, ImageCacheType,
                   const std::string&) {
    EXPECT_TRUE(image);
    EXPECT_FALSE(error);
    ++done;
  };
  kit::setImageWithURL(view, server.url("/b.gif"), nullptr, 0, {}, count);
  kit::setImageWithURL(button, server.url("/a.png"), kit::ControlStateNormal, nullptr, 0, count);
  kit::setBackgroundImageWithURL(button, server.url("/b.gif"), kit::ControlStateNormal, nullptr, 0,
                                 count);
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return done == 3; }, 10));
  ASSERT_TRUE(view->image());
  EXPECT_EQ(view->image()->images().size(), 3u) << "the GIF plays in the view";
  EXPECT_TRUE(view->isAnimating());
  ASSERT_TRUE(button->imageForState(kit::ControlStateNormal));
  EXPECT_EQ(button->imageForState(kit::ControlStateNormal)->size(), (kit::Size{8, 6}));
  EXPECT_TRUE(button->backgroundImageForState(kit::ControlStateNormal));
  kit::dispatch::global().waitIdle();
  kit::RunLoop::main().runUntil([] { return kit::RunLoop::main().pendingTaskCount() == 0; }, 2);
}

}  // namespace
