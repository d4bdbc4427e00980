// JPEG decoding of the files the app meets that its own encoder never writes: CMYK from print
// tools (Adobe's inverted convention or plain), progressive files, and files cut short.

#include <gtest/gtest.h>

#include <cairo.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <jpeglib.h>

#include "kit/codec/DecodeStop.h"
#include "kit/codec/Gif.h"
#include "kit/codec/ImageFormat.h"
#include "kit/codec/Jpeg.h"
#include "tests/kit/codec/SurfacePixel.h"

namespace kit::codec {
namespace {

using kit::testing::surfacePixel;

struct Encoding {
  int width = 32;
  int height = 32;
  J_COLOR_SPACE space = JCS_RGB;
  int components = 3;
  bool progressive = false;
  bool adobeMarker = true;  // libjpeg's default for CMYK
};

// A JPEG of `sample(x, y)` (one byte per component), written by libjpeg at full quality.
std::string encode(const Encoding& e,
                   const std::function<std::vector<unsigned char>(int, int)>& sample) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr error{};
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(e.width);
  cinfo.image_height = static_cast<JDIMENSION>(e.height);
  cinfo.input_components = e.components;
  cinfo.in_color_space = e.space;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  cinfo.write_Adobe_marker = e.adobeMarker ? TRUE : FALSE;
  if (e.progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(e.width) * static_cast<size_t>(e.components));
  while (cinfo.next_scanline < cinfo.image_height) {
    for (int x = 0; x < e.width; ++x) {
      const auto px = sample(x, static_cast<int>(cinfo.next_scanline));
      std::memcpy(&row[static_cast<size_t>(x) * static_cast<size_t>(e.components)], px.data(),
                  px.size());
    }
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&cinfo, &pointer, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string out(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}

void expectNear(std::uint32_t word, std::uint32_t expected) {
  for (int shift : {24, 16, 8, 0}) {
    const int got = static_cast<int>((word >> shift) & 0xFF);
    const int want = static_cast<int>((expected >> shift) & 0xFF);
    EXPECT_NEAR(got, want, 8) << std::hex << "pixel " << word << ", expected " << expected;
  }
}

TEST(JpegDecodeTest, CmykBecomesOpaqueRgbInBothConventions) {
  struct Case {
    std::vector<unsigned char> cmyk;
    bool adobe;
    std::uint32_t argb;
  };
  const Case cases[] = {
      // Adobe's files store 255 minus the ink.
      {{0, 255, 255, 255}, true, 0xFF00FFFFu},    // full cyan
      {{255, 255, 255, 255}, true, 0xFFFFFFFFu},  // no ink
      {{255, 255, 255, 0}, true, 0xFF000000u},    // full black
      // Plain files store the ink.
      {{0, 255, 255, 0}, false, 0xFFFF0000u},  // magenta and yellow: red
      {{0, 0, 0, 0}, false, 0xFFFFFFFFu},      // no ink
      {{0, 0, 0, 255}, false, 0xFF000000u},    // full black
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "adobe " << c.adobe << ", first byte " << int{c.cmyk[0]});
    Encoding e;
    e.space = JCS_CMYK;
    e.components = 4;
    e.adobeMarker = c.adobe;
    const Surface decoded = Jpeg::decode(encode(e, [&](int, int) { return c.cmyk; }));
    ASSERT_TRUE(decoded);
    for (int y : {0, 17, 31}) expectNear(surfacePixel(decoded.get(), 31 - y, y), c.argb);
  }
}

TEST(JpegDecodeTest, CutFileKeepsTheRowsItHolds) {
  // Noise, so that the scan's bytes spread over the rows.
  const auto noise = [](int x, int y) {
    const auto v = static_cast<unsigned char>((x * 7919 + y * 104729 + x * y * 31) % 251);
    return std::vector<unsigned char>{v, static_cast<unsigned char>(255 - v), 128};
  };
  struct Case {
    const char* name;
    bool progressive;
    std::string_view ending;  // put after the first half of the file
    bool lastRowShown;
  };
  // A progressive file's first scans cover the whole picture; a baseline file's data ends part
  // way down, and the rows after are left clear rather than guessed.
  const Case cases[] = {
      {"baseline, cut", false, "", false},
      {"baseline, cut and ended", false, "\xFF\xD9", false},
      {"progressive, cut", true, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Encoding e;
    e.width = 64;
    e.height = 256;
    e.progressive = c.progressive;
    const std::string whole = encode(e, noise);
    const Surface cut = Jpeg::decode(whole.substr(0, whole.size() / 2) + std::string(c.ending));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cairo_image_surface_get_height(cut.get()), 256);
    EXPECT_EQ(surfacePixel(cut.get(), 5, 0) >> 24, 0xFFu);
    EXPECT_EQ(surfacePixel(cut.get(), 5, 5) >> 24, 0xFFu);
    EXPECT_EQ(surfacePixel(cut.get(), 5, 255) >> 24, c.lastRowShown ? 0xFFu : 0u);
  }
}

// `jpeg` with its last scan repeated until it has `scans` scans, as a hostile host sends them:
// every repeat passes over the whole picture again.
std::string withScans(const std::string& jpeg, int scans) {
  const std::string sos("\xFF\xDA", 2);
  int count = 0;
  for (size_t at = jpeg.find(sos); at != std::string::npos; at = jpeg.find(sos, at + 2)) ++count;
  const size_t last = jpeg.rfind(sos);
  const size_t end = jpeg.rfind(std::string("\xFF\xD9", 2));
  std::string out = jpeg.substr(0, end);
  const std::string scan = jpeg.substr(last, end - last);
  for (int i = count; i < scans; ++i) out += scan;
  return out + jpeg.substr(end);
}

TEST(JpegDecodeTest, FilesOfTooManyScansAreStoppedAtTheBound) {
  Encoding e;
  e.width = 16;
  e.height = 16;
  e.progressive = true;
  const std::string jpeg = encode(e, [](int x, int y) {
    return std::vector<unsigned char>{static_cast<unsigned char>(x * 16), 0,
                                      static_cast<unsigned char>(y * 16)};
  });
  struct Case {
    int scans;
    bool decodes;
  };
  const Case cases[] = {{kMaxJpegScans, true}, {kMaxJpegScans + 1, false}, {3000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scans);
    const Surface decoded = Jpeg::decode(withScans(jpeg, c.scans));
    EXPECT_EQ(decoded != nullptr, c.decodes);
  }
}

TEST(JpegDecodeTest, DecodesStopWhileTheirThreadsFlagIsSet) {
  Encoding baseline;
  Encoding progressive;
  progressive.progressive = true;
  const auto grey = [](int, int) { return std::vector<unsigned char>{90, 90, 90}; };
  const std::string jpegs[] = {encode(baseline, grey), encode(progressive, grey)};
  Surface frame(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 4));
  const std::optional<std::string> gif = Gif::encode({frame.get()}, 10);
  ASSERT_TRUE(gif);

  std::atomic<bool> stop{false};
  setDecodeStopFlag(&stop);
  stop = true;
  for (const std::string& jpeg : jpegs) EXPECT_FALSE(Jpeg::decode(jpeg));
  EXPECT_TRUE(Gif::decode(*gif, 1).frames.empty());
  stop = false;
  for (const std::string& jpeg : jpegs) EXPECT_TRUE(Jpeg::decode(jpeg));
  setDecodeStopFlag(nullptr);
  EXPECT_EQ(Gif::decode(*gif, 1).frames.size(), 1u);
}

}  // namespace
}  // namespace kit::codec
