// A page's pictures without a view: twenty 4 MiB pictures from a server on loopback, drawn one
// under another 1,000 points apart, against a budget that holds sixteen of them; and pictures
// far larger than shown, kept at the pixels they are shown with.

#include "kit/web/PagePictures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "../net/LoopbackPeers.h"
#include "kit/foundation/RunLoop.h"
#include "kit/testing/SolidPng.h"
#include "kit/testing/TestHome.h"
#include "kit/web/PageLimits.h"

namespace kit::testing {
namespace {

constexpr int kPictures = 20;
// 4 MiB decoded, narrower than the screen's pixels: kept whole.
constexpr int kWidth = 512;
constexpr int kHeight = 2048;

class PagePicturesTest : public ::testing::Test {
 protected:
  PagePicturesTest() {
    server.routes().Get(R"(/huge/\d+\.png)",
                        [this](const httplib::Request&, httplib::Response& res) {
                          res.set_content(huge, "image/png");
                        });
    server.routes().Get(R"(/pic/\d+\.png)",
                        [this](const httplib::Request&, httplib::Response& res) {
                          const int now = ++underWay;
                          int most = mostUnderWay.load();
                          while (now > most && !mostUnderWay.compare_exchange_weak(most, now)) {
                          }
                          while (!open) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                          res.set_content(png, "image/png");
                          ++served;
                          --underWay;
                        });
    server.start();
    pictures = PagePictures::create(
        false, [this] { return screen; }, [this](const std::string&, bool) { ++arrivals; });
  }
  ~PagePicturesTest() override {
    open = true;
    pictures.reset();
    server.stop();
  }

  std::string url(int i) { return server.url("/pic/" + std::to_string(i) + ".png"); }
  static Rect box(int i) { return Rect(0, i * 1000, 100, 100); }
  bool waitFor(const std::function<bool()>& done) {
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
      if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30)) return false;
      RunLoop::main().runUntil(done, 0.01);
      home.advance(0);
    }
    return true;
  }

  TestHome home;
  const std::string png = SolidPng::rgba(kWidth, kHeight, 0xFF);
  const std::string huge = SolidPng::rgba(4096, 4096, 0x80);  // 64 MiB decoded
  std::atomic<bool> open{false};
  std::atomic<int> served{0}, underWay{0}, mostUnderWay{0};
  LoopbackServer server;
  Rect screen{0, 0, 375, 667};
  int arrivals = 0;
  std::shared_ptr<PagePictures> pictures;
};

TEST_F(PagePicturesTest, AFewAreFetchedAtATimeAndTheFarthestFromTheScreenAreLetGoThenComeBack) {
  for (int i = 0; i < kPictures; ++i) {
    pictures->requestPageImage(url(i));
    EXPECT_FALSE(pictures->pageImageToDraw(url(i), box(i)));  // not there yet: a placeholder
  }
  EXPECT_EQ(pictures->fetchesUnderWay(), PagePictures::kMaxFetches);
  ASSERT_TRUE(waitFor([&] { return underWay == PagePictures::kMaxFetches; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(mostUnderWay.load(), PagePictures::kMaxFetches);

  open = true;
  ASSERT_TRUE(waitFor([&] { return !pictures->hasPending(); }));
  EXPECT_EQ(arrivals, kPictures);
  EXPECT_EQ(served.load(), kPictures);
  EXPECT_LE(mostUnderWay.load(), PagePictures::kMaxFetches);
  const std::size_t each = std::size_t{kWidth} * kHeight * 4;
  EXPECT_EQ(pictures->decodedBytes(), PagePictures::kBudgetBytes / each * each);
  // The nearest are kept, the farthest let go with their sizes.
  EXPECT_TRUE(pictures->pageImage(url(0)));
  EXPECT_TRUE(pictures->pageImage(url(15)));
  EXPECT_FALSE(pictures->pageImage(url(16)));
  EXPECT_FALSE(pictures->pageImage(url(kPictures - 1)));
  ASSERT_TRUE(pictures->pageImageSize(url(kPictures - 1)).has_value());
  EXPECT_EQ(pictures->pageImageSize(url(kPictures - 1))->width, kWidth);

  // Scrolled to the last one: drawn, it comes back from the caches, and the first goes.
  screen = Rect(0, (kPictures - 1) * 1000, 375, 667);
  pictures->pageImageToDraw(url(kPictures - 1), box(kPictures - 1));
  ASSERT_TRUE(waitFor([&] { return pictures->pageImage(url(kPictures - 1)) != nullptr; }));
  EXPECT_FALSE(pictures->pageImage(url(0)));
  EXPECT_LE(pictures->decodedBytes(), PagePictures::kBudgetBytes);
  EXPECT_EQ(served.load(), kPictures);
}

// Past the budget, only pictures off the screen are let go: four drawn on the screen against a
// budget of two stay held, the budget overdrawn while they are seen.
TEST_F(PagePicturesTest, PicturesOnTheScreenStayHeldPastTheBudget) {
  const std::size_t each = std::size_t{kWidth} * kHeight * 4;
  PageLimits limits = PageLimits::current();
  limits.pictureBytes = 2 * each;
  ScopedPageLimits small(limits);
  // Each as wide as the screen, so none is kept smaller than it came.
  for (int i = 0; i < 4; ++i) {
    pictures->requestPageImage(url(i));
    pictures->pageImageToDraw(url(i), Rect(0, i * 100, 375, 100));
  }
  open = true;
  ASSERT_TRUE(waitFor([&] { return !pictures->hasPending() && arrivals == 4; }));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(pictures->pageImage(url(i))) << i;
  EXPECT_EQ(pictures->decodedBytes(), 4 * each);
}

// Twenty pictures of 4096 x 4096 (64 MiB each decoded) shown at 10 x 10 points, all on screen:
// they keep their own size for the layout, and hold about the pixels of their boxes, within
// the page's budget; one drawn larger again comes back as large as the screen shows it.
TEST_F(PagePicturesTest, PicturesFarLargerThanShownAreKeptAtTheSizeTheyAreShown) {
  open = true;
  const int count = 20;
  auto hugeURL = [&](int i) { return server.url("/huge/" + std::to_string(i) + ".png"); };
  auto tiny = [](int i) { return Rect(i * 12, 0, 10, 10); };
  for (int i = 0; i < count; ++i) pictures->requestPageImage(hugeURL(i));
  ASSERT_TRUE(waitFor([&] { return !pictures->hasPending(); }));
  const std::size_t screenWide = std::size_t{750} * 750 * 4;  // 375 points at scale 2
  EXPECT_LE(pictures->decodedBytes(), count * screenWide) << "no wider than the screen";
  for (int i = 0; i < count; ++i) {
    ASSERT_TRUE(pictures->pageImageSize(hugeURL(i)).has_value());
    EXPECT_EQ(*pictures->pageImageSize(hugeURL(i)), (Size{4096, 4096}));
    pictures->pageImageToDraw(hugeURL(i), tiny(i));
  }
  ASSERT_TRUE(waitFor([&] {
    for (int i = 0; i < count; ++i) {
      const ImagePtr image = pictures->pageImage(hugeURL(i));
      if (!image || image->pixelWidth() > 20) return false;
    }
    return true;
  }));
  EXPECT_LE(pictures->decodedBytes(), std::size_t{count} * 20 * 20 * 4);
  const ImagePtr small = pictures->pageImage(hugeURL(0));
  EXPECT_EQ(small->pixelWidth(), 20);
  EXPECT_NEAR(small->size().width, 4096, 1e-9) << "its points stay the picture's own";
  EXPECT_EQ(*pictures->pageImageSize(hugeURL(0)), (Size{4096, 4096}));

  pictures->pageImageToDraw(hugeURL(0), Rect(0, 0, 300, 300));
  ASSERT_TRUE(waitFor([&] {
    const ImagePtr image = pictures->pageImage(hugeURL(0));
    return image && image->pixelWidth() >= 600;
  }));
  EXPECT_LE(pictures->pageImage(hugeURL(0))->pixelWidth(), 750);
}

}  // namespace
}  // namespace kit::testing
