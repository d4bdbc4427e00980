// The long-picture and proportional-height rules the list rows and the detail screen share.

#include <gtest/gtest.h>

#include <cmath>

#include "common/PictureProportions.h"

namespace mirthly {
namespace {

// A picture is long when, scaled to the screen width, it is strictly taller than the screen: 1000
// × 1900 at 320 wide is 608 tall, over 568. An exact fit is not long, and a zero width never is.
TEST(PictureProportionsTest, OnlyAPictureTallerThanTheScreenIsLong) {
  const kit::Size small{320, 568};
  EXPECT_TRUE(PictureProportions::isLong(1000, 1900, small));
  EXPECT_FALSE(PictureProportions::isLong(320, 568, small));
  EXPECT_FALSE(PictureProportions::isLong(0, 100, small));
  EXPECT_FALSE(PictureProportions::isLong(0, 0, small));
  const kit::Size phone{375, 667};
  EXPECT_FALSE(PictureProportions::isLong(375, 667, phone));
  EXPECT_TRUE(PictureProportions::isLong(375, 668, phone));
  EXPECT_FALSE(PictureProportions::isLong(0, 667, phone));
}

// Height is h × width / w: 1500 × 290 / 1000 = 435. A zero, negative or NaN width, or an
// overflowing result, gives 0.
TEST(PictureProportionsTest, HeightKeepsTheProportionsAndIsNeverInfinite) {
  EXPECT_DOUBLE_EQ(PictureProportions::heightAt(1000, 1500, 290), 435);
  EXPECT_EQ(PictureProportions::heightAt(300, 150, 345), 172.5);
  EXPECT_EQ(PictureProportions::heightAt(0, 100, 345), 0);
  for (double w : {0.0, -3.0, std::nan("")}) EXPECT_EQ(PictureProportions::heightAt(w, 10, 290), 0);
  EXPECT_EQ(PictureProportions::heightAt(1e-320, 1e300, 290), 0);  // would be infinite
}

}  // namespace
}  // namespace mirthly
