/*
 * Turns cairo RGB24 image surfaces into encoded bytes held in a std::string: JPEG through
 * libjpeg's memory destination, PNG through cairo's stream writer, and animated GIF through giflib
 * with a fixed 216-colour palette. Every encoder reads pixels through rgbAt, so the 32-bit xRGB
 * layout is unpacked in one place. The GIF encoder carries one success flag across its giflib
 * calls, stops writing at the first failure, always closes the encoder, then throws.
 */
#include "server/ImageEncoder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <gif_lib.h>
#include <jpeglib.h>

namespace mirthly::server {

namespace {

// An RGB24 pixel of cairo is a native-endian 32-bit xRGB word.
inline void rgbAt(const unsigned char* row, int x, unsigned& r, unsigned& g, unsigned& b) {
  // Copying the four bytes into a word avoids an unaligned or type-punned read; the shifts then
  // pick red, green and blue whatever the machine's byte order.
  uint32_t px;
  std::memcpy(&px, row + static_cast<size_t>(x) * 4, 4);
  r = (px >> 16) & 0xFF;
  g = (px >> 8) & 0xFF;
  b = px & 0xFF;
}

cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

int appendGifBytes(GifFileType* gif, const GifByteType* data, int length) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
  // Every byte is reported as written; a shorter count would make giflib treat the write as
  // failed.
  return length;
}

// Rounds each channel to the nearest of six levels and combines them as a base-6 number, matching
// the palette built in gif(). For example, 255, 110, 39 gives levels 5, 2 and 1, so index 5·36 +
// 2·6 + 1 = 193.
inline int paletteIndex(unsigned r, unsigned g, unsigned b) {
  auto level = [](unsigned v) { return static_cast<int>((v * 5 + 127) / 255); };
  return level(r) * 36 + level(g) * 6 + level(b);
}

}  // namespace

std::string ImageEncoder::jpeg(cairo_surface_t* surface, int quality) {
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);

  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates and grows `buffer` itself; it is copied into the string and released with
  // free once compression ends.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  // Size, component count and colour space must be set before jpeg_set_defaults, which picks its
  // defaults from the input colour space.
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> line(static_cast<size_t>(width) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    // Rows are `stride` bytes apart, which may exceed width·4, so each row is addressed by stride
    // and repacked into three bytes per pixel.
    const unsigned char* row = data + static_cast<size_t>(cinfo.next_scanline) * stride;
    for (int x = 0; x < width; ++x) {
      unsigned r, g, b;
      rgbAt(row, x, r, g, b);
      const size_t at = static_cast<size_t>(x) * 3;
      line[at] = static_cast<unsigned char>(r);
      line[at + 1] = static_cast<unsigned char>(g);
      line[at + 2] = static_cast<unsigned char>(b);
    }
    JSAMPROW rows[] = {line.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string out(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}

std::string ImageEncoder::png(cairo_surface_t* surface) {
  std::string out;
  cairo_surface_write_to_png_stream(surface, appendToString, &out);
  return out;
}

std::string ImageEncoder::gif(const std::vector<cairo_surface_t*>& frames, int delayCentiseconds) {
  // No frames gives an empty string rather than a GIF with no images.
  if (frames.empty())
    return {};
  const int width = cairo_image_surface_get_width(frames.front());
  const int height = cairo_image_surface_get_height(frames.front());

  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, appendGifBytes, &error);
  if (!gif)
    throw std::runtime_error("giflib: cannot open an encoder");

  // Entries 0–215 hold the 6×6×6 colour cube in the order paletteIndex computes; the remaining 40
  // are black and are never chosen, since paletteIndex tops out at 215.
  ColorMapObject* palette = GifMakeMapObject(256, nullptr);
  for (int i = 0; i < 256; ++i) {
    const int level[] = {0, 51, 102, 153, 204, 255};
    palette->Colors[i].Red = static_cast<GifByteType>(i < 216 ? level[i / 36] : 0);
    palette->Colors[i].Green = static_cast<GifByteType>(i < 216 ? level[(i / 6) % 6] : 0);
    palette->Colors[i].Blue = static_cast<GifByteType>(i < 216 ? level[i % 6] : 0);
  }
  // GIF89 is needed for the application and graphics control extensions written below.
  EGifSetGifVersion(gif, true);
  bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, palette) == GIF_OK;
  // The screen descriptor keeps its own copy of the palette.
  GifFreeMapObject(palette);

  // Loop for ever (the application extension browsers and decoders agree on).
  static const GifByteType appName[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  // The first byte selects the loop sub-block; the next two form a little-endian repeat count,
  // zero here.
  static const GifByteType loop[] = {1, 0, 0};
  ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
       EGifPutExtensionBlock(gif, sizeof appName, appName) == GIF_OK &&
       EGifPutExtensionBlock(gif, sizeof loop, loop) == GIF_OK &&
       EGifPutExtensionTrailer(gif) == GIF_OK;

  std::vector<GifPixelType> line(static_cast<size_t>(width));
  for (cairo_surface_t* frame : frames) {
    // Once any call fails, no further frames are written.
    if (!ok)
      break;
    cairo_surface_flush(frame);
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = delayCentiseconds;
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&gcb, extension);
    // No local colour map is given, so each frame uses the global palette; frames are not
    // interlaced and cover the whole screen.
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK &&
         EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    const unsigned char* data = cairo_image_surface_get_data(frame);
    const int stride = cairo_image_surface_get_stride(frame);
    for (int y = 0; ok && y < height; ++y) {
      const unsigned char* row = data + static_cast<size_t>(y) * stride;
      for (int x = 0; x < width; ++x) {
        unsigned r, g, b;
        rgbAt(row, x, r, g, b);
        line[x] = static_cast<GifPixelType>(paletteIndex(r, g, b));
      }
      ok = EGifPutLine(gif, line.data(), width) == GIF_OK;
    }
  }
  // The encoder is closed on success and failure alike, flushing the trailer into `out` and
  // freeing giflib's state before any throw.
  if (EGifCloseFile(gif, &error) != GIF_OK)
    ok = false;
  if (!ok)
    throw std::runtime_error("giflib: cannot encode frames");
  return out;
}

}  // namespace mirthly::server
