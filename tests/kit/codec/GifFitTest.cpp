// An animation over a large logical screen: its frames are kept at the width asked, and what they
// keep stays within the animation's byte bound.

#include <gtest/gtest.h>

#include <cairo.h>

#include <string>

#include "kit/codec/Gif.h"

namespace kit::codec {
namespace {

// A GIF of `frames` one-pixel frames at the corner of a 4096 x 4096 screen: 16 Mi pixels, the
// most a picture may decode to, from a few dozen bytes.
std::string cornerFrames(int frames) {
  std::string gif = "GIF89a";
  gif += std::string("\x00\x10\x00\x10\x80\x00\x00", 7);  // 4096 x 4096, two colours
  gif += std::string("\0\0\0\xFF\xFF\xFF", 6);
  for (int i = 0; i < frames; ++i) {
    gif += std::string("\x2C\0\0\0\0\x01\x00\x01\x00\x00", 10);
    gif += std::string("\x02\x02\x4C\x01\x00", 5);
  }
  return gif + ";";
}

TEST(GifFitTest, AnAnimationOverAGiantScreenKeepsEveryFrameAtTheWidthAsked) {
  const std::string gif = cornerFrames(5);
  const GifFrames fitted = Gif::decode(gif, 1000, 750);
  ASSERT_EQ(fitted.frames.size(), 5u);
  EXPECT_EQ(fitted.screenWidth, 4096);
  for (const Surface& frame : fitted.frames) {
    EXPECT_EQ(cairo_image_surface_get_width(frame.get()), 750);
    EXPECT_EQ(cairo_image_surface_get_height(frame.get()), 750);
  }
  // At the screen's own size one frame (64 MiB) is already all the bound allows.
  const GifFrames whole = Gif::decode(gif, 1000);
  ASSERT_EQ(whole.frames.size(), 1u);
  EXPECT_EQ(cairo_image_surface_get_width(whole.frames.front().get()), 4096);
  // Asked no narrower than the screen, the frames keep its size.
  const GifFrames wide = Gif::decode(cornerFrames(1), 1, 5000);
  ASSERT_EQ(wide.frames.size(), 1u);
  EXPECT_EQ(cairo_image_surface_get_width(wide.frames.front().get()), 4096);
}

}  // namespace
}  // namespace kit::codec
