#include "kit/ui/Path.h"

#include <cmath>
#include <cstddef>
#include <limits>

#include <gtest/gtest.h>

namespace kit {
namespace {

// Whether the pixel whose top-left corner is (x, y) is covered when `path` is filled.
class Fill {
 public:
  explicit Fill(const Path& path)
      : surface_(cairo_image_surface_create(CAIRO_FORMAT_A8, 120, 80)),
        cr_(cairo_create(surface_)) {
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    path.addToCairo(cr_);
    cairo_fill(cr_);
    cairo_surface_flush(surface_);
  }
  ~Fill() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  bool covers(int x, int y) const {
    const unsigned char* row =
        cairo_image_surface_get_data(surface_) +
        static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface_);
    return row[x] != 0;
  }

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

TEST(PathTest, RoundedRectanglesRoundEachCornerByItsOwnRadiusHeldToHalfTheShorterSide) {
  const Rect box{10, 10, 100, 50};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    CornerRadii radii;
    // Corners covered: top-left, top-right, bottom-right, bottom-left.
    bool covered[4];
  };
  const Case cases[] = {
      {"all square", {0, 0, 0, 0}, {true, true, true, true}},
      {"one round", {10, 0, 0, 0}, {false, true, true, true}},
      {"each its own", {0, 8, 0, 30}, {true, false, true, false}},
      // 500 becomes 25 (half of 50): the shape stays inside the box and round.
      {"too large", {500, 500, 500, 500}, {false, false, false, false}},
      {"negative and NaN are square", {-5, nan, 0, -1}, {true, true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Path path = Path::roundedRect(box, c.radii);
    EXPECT_EQ(path.bounds(), box);
    const Fill fill(path);
    EXPECT_EQ(fill.covers(10, 10), c.covered[0]);
    EXPECT_EQ(fill.covers(109, 10), c.covered[1]);
    EXPECT_EQ(fill.covers(109, 59), c.covered[2]);
    EXPECT_EQ(fill.covers(10, 59), c.covered[3]);
    EXPECT_TRUE(fill.covers(60, 35));  // the middle
    EXPECT_FALSE(fill.covers(9, 35));  // outside the box
    EXPECT_FALSE(fill.covers(110, 35));
  }
  // Too large a radius: the middle of each side still touches the box.
  const Fill round(Path::roundedRect(box, 500));
  EXPECT_TRUE(round.covers(60, 10));
  EXPECT_TRUE(round.covers(10, 35));
  EXPECT_FALSE(round.covers(12, 12));
}

}  // namespace
}  // namespace kit
