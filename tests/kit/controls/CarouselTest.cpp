/*
 * Tests the carousel as a bottom banner is built: a fake transport serves three PNGs of distinct
 * widths and one address that fails, and each test creates the carousel with a placeholder, then a
 * frame, then a URL list, in that order. The tests then read which picture each page holds, which
 * index the timer has turned to and which index taps report. The widths 101 to 103 tie each loaded
 * image to its URL, and the placeholder's width of 7 sets it apart from all of them.
 */
#include "kit/controls/Carousel.h"

#include <memory>
#include <vector>

#include "UiFixture.h"
#include "kit/media/ImageData.h"
#include "kit/net/HttpError.h"
#include "kit/testing/FakeTransport.h"
#include "kit/ui/GraphicsContext.h"

namespace kit {
namespace {

// Keeps every index reported by a tap, in order, so the tests can check both the count and the
// values.
class Taps : public CarouselDelegate {
 public:
  std::vector<long> indexes;
  void didSelectItemAtIndex(Carousel&, long index) override { indexes.push_back(index); }
};

// A PNG `width` pixels wide, so each loaded picture can be told from the others.
std::string picture(int width) {
  // Every picture is 10 high and filled with the same colour; only the width varies.
  ImageContext context({static_cast<double>(width), 10}, true, 1);
  context.context().setFillColor(Color::fromRGB(255, 110, 39));
  context.context().fillRect({0, 0, static_cast<double>(width), 10});
  return PNGRepresentation(context.image()).value();
}

class CarouselTest : public UiFixture {
 protected:
  // Maps /ad1.png to /ad3.png to pictures 101 to 103 pixels wide, and makes /broken.png fail to
  // connect.
  void SetUp() override {
    for (int i = 1; i <= 3; ++i) {
      testing::FakeTransport::Answer answer;
      answer.body = picture(100 + i);
      answer.contentType = "image/png";
      net.respond("GET", "/ad" + std::to_string(i) + ".png", answer);
    }
    net.fail("GET", "/broken.png", URLError::CannotConnectToHost);
    placeholder = imageWithData(picture(7));
  }

  std::shared_ptr<Carousel> bottomBanner(const std::vector<std::string>& paths) {
    // As the root screen does: a zero frame, then the frame, then the addresses.
    auto carousel = Carousel::create(Rect(), taps, placeholder);
    carousel->setPageControlStyle(static_cast<CarouselPageControlStyle>(1));
    window->addSubview(carousel);
    // Places the 50-point banner 64 + 50 points above the foot of a 667-point screen: y = 667 - 64
    // - 50 = 553.
    carousel->setFrame(Rect(0, 667 - 64 - 50, 375, 50));
    std::vector<std::string> urls;
    for (const auto& p : paths) urls.push_back("http://img.test" + p);
    carousel->setImageURLStringsGroup(urls);
    return carousel;
  }

  testing::FakeTransport net;
  std::shared_ptr<Taps> taps = std::make_shared<Taps>();
  ImagePtr placeholder;
};

TEST_F(CarouselTest, PicturesLoadOverThePlaceholderAndCycleEveryTwoSeconds) {
  auto carousel = bottomBanner({"/ad1.png", "/ad2.png", "/ad3.png", "/broken.png"});
  const auto& pages = carousel->imageViews();
  ASSERT_EQ(pages.size(), 4u);
  for (const auto& page : pages) EXPECT_EQ(page->image(), placeholder);
  // Pages lie side by side at the carousel's width, so page 2 starts at 2 × 375 = 750.
  EXPECT_EQ(pages[2]->frame(), Rect(750, 0, 375, 50));
  // Disk lookups and decoding run off the main thread.
  RunLoop::main().runUntil(
      [&] { return pages[0]->image() != placeholder && pages[2]->image() != placeholder; }, 10);
  EXPECT_EQ(pages[0]->image()->pixelWidth(), 101);
  EXPECT_EQ(pages[2]->image()->pixelWidth(), 103);
  // A load that fails leaves that page's image untouched.
  EXPECT_EQ(pages[3]->image(), placeholder) << "a failed picture keeps the placeholder";
  EXPECT_FALSE(carousel->pageDots()->isHidden());
  EXPECT_EQ(carousel->pageDots()->numberOfPages(), 4);

  // Read halfway between two turns, once the page has slid into place.
  home.advance(Carousel::autoScrollTimeInterval / 2);
  std::vector<long> shown;
  for (int tick = 0; tick < 5; ++tick) {
    // Starting at index 0 with four pages, five turns give 1, 2, 3, then wrap to 0 and then 1. The
    // dot and offset checks below match index 1, whose offset is 1 × 375.
    home.advance(Carousel::autoScrollTimeInterval);
    shown.push_back(carousel->currentIndex());
  }
  EXPECT_EQ(shown, (std::vector<long>{1, 2, 3, 0, 1}));
  EXPECT_EQ(carousel->pageDots()->currentPage(), 1);
  EXPECT_DOUBLE_EQ(carousel->scrollView()->contentOffset().x, 375);
}

TEST_F(CarouselTest, ATapReportsThePictureOnShowAndASwipeTurnsThePage) {
  auto carousel = bottomBanner({"/ad1.png", "/ad2.png", "/ad3.png"});
  // With no swipe yet, a tap reports the first picture, index 0.
  touch.tap(*carousel);
  EXPECT_EQ(taps->indexes, (std::vector<long>{0}));

  // A 200-point leftward drag on a 375-wide page turns to the next page; the wait lets the slide
  // finish before the index is read.
  touch.swipe(*carousel, Point{-200, 0});
  touch.wait(1);
  EXPECT_EQ(carousel->currentIndex(), 1);
  touch.tap(*carousel);
  EXPECT_EQ(taps->indexes, (std::vector<long>{0, 1}));
}

TEST_F(CarouselTest, OnePictureStandsStillWithoutDotsAndNewAddressesStartOver) {
  auto carousel = bottomBanner({"/ad1.png"});
  // With a single page there is no timer, so 5 s later the index is still 0.
  EXPECT_FALSE(carousel->isCycling());
  EXPECT_TRUE(carousel->pageDots()->isHidden());
  home.advance(5);
  EXPECT_EQ(carousel->currentIndex(), 0);

  // A new list starts over at index 0 with cycling on: 2.5 s covers one two-second turn, giving
  // index 1.
  carousel->setImageURLStringsGroup({"http://img.test/ad2.png", "http://img.test/ad3.png"});
  EXPECT_TRUE(carousel->isCycling());
  EXPECT_EQ(carousel->imageViews().size(), 2u);
  EXPECT_EQ(carousel->scrollView()->subviews().size(), 2u) << "old pages are gone";
  home.advance(2.5);
  EXPECT_EQ(carousel->currentIndex(), 1);

  carousel->setPageControlStyle(CarouselPageControlStyle::None);
  EXPECT_TRUE(carousel->pageDots()->isHidden());
  // An empty list leaves no page under the tap, so nothing is reported.
  carousel->setImageURLStringsGroup({});
  touch.tap(*carousel);
  EXPECT_TRUE(taps->indexes.empty()) << "nothing shown, nothing to report";
}

}  // namespace
}  // namespace kit
