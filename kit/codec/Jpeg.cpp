#include "kit/codec/Jpeg.h"

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

#include "kit/codec/DecodeStop.h"
#include "kit/codec/ImageFormat.h"
#include "kit/codec/Pixels.h"

namespace kit::codec {

namespace {

struct JpegErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  bool dataEnded;  // the scan's data ran out: libjpeg fills the rest of the picture with guesses
};

void jumpOnError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

// Corrupt-data warnings are expected from outside input; they are not worth a line on stderr.
void ignoreMessage(j_common_ptr) {}

void noteWarning(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace output only
  ++cinfo->err->num_warnings;
  // The scan's data stops at a marker other than a restart (after which decoding would resume):
  // the file's end, a fake one put in for a cut file, or the next segment.
  const int marker = reinterpret_cast<j_decompress_ptr>(cinfo)->unread_marker;
  const bool restart = marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7;
  if (cinfo->err->msg_code == JWRN_JPEG_EOF ||
      (cinfo->err->msg_code == JWRN_HIT_MARKER && !restart)) {
    reinterpret_cast<JpegErrorManager*>(cinfo->err)->dataEnded = true;
  }
}

// libjpeg calls this every few rows and before each scan: a file past its scan bound, or a
// decode the app has stopped, ends with an error jump.
void checkProgress(j_common_ptr cinfo) {
  const int scan = reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number;
  if (scan > kMaxJpegScans) ERREXIT1(cinfo, JERR_BAD_SCAN_SCRIPT, scan);
  if (decodeStopped()) ERREXIT(cinfo, JERR_INPUT_EMPTY);
}

// Everything the decoder touches between setjmp and a possible longjmp, kept in the caller's
// frame so that its values are well defined after the jump.
struct DecodeState {
  jpeg_decompress_struct cinfo;
  JpegErrorManager error;
  jpeg_progress_mgr progress;
  cairo_surface_t* surface;  // ARGB32, decoded into in place
  bool cmyk;
  bool adobeInverted;
  long long fitWidth;  // 0: no width asked
};

// CMYK as Adobe writes it (inverted) or plain, to cairo's pixel words, in place.
void cmykToArgb(unsigned char* row, JDIMENSION width, bool inverted) {
  const std::uint32_t flip = inverted ? 0 : 255;
  for (unsigned char* p = row; p != row + static_cast<size_t>(width) * 4; p += 4) {
    const std::uint32_t c = p[0] ^ flip, m = p[1] ^ flip, yellow = p[2] ^ flip, k = p[3] ^ flip;
    const std::uint32_t r = c * k / 255, g = m * k / 255, b = yellow * k / 255;
    const std::uint32_t word = 0xff000000u | (r << 16) | (g << 8) | b;
    std::memcpy(p, &word, 4);
  }
}

constexpr J_COLOR_SPACE kDecodeOrder = pixels::kLittleEndian ? JCS_EXT_BGRA : JCS_EXT_ARGB;
constexpr J_COLOR_SPACE kEncodeOrder = pixels::kLittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// Plain C data only in this frame: libjpeg may longjmp back into it. The rows go straight into
// the surface (4 bytes a pixel either way), so a picture is held once while it decodes.
bool decodeInto(DecodeState* s, const unsigned char* data, unsigned long size) {
  s->surface = nullptr;
  s->error.dataEnded = false;
  s->cinfo.err = jpeg_std_error(&s->error.pub);
  s->error.pub.error_exit = jumpOnError;
  s->error.pub.output_message = ignoreMessage;
  s->error.pub.emit_message = noteWarning;
  if (setjmp(s->error.jump)) {
    jpeg_destroy_decompress(&s->cinfo);
    cairo_surface_destroy(s->surface);
    s->surface = nullptr;
    return false;
  }
  jpeg_create_decompress(&s->cinfo);
  s->progress = {};
  s->progress.progress_monitor = checkProgress;
  s->cinfo.progress = &s->progress;
  // Beyond this the memory manager, having no backing store, fails with an error jump.
  s->cinfo.mem->max_memory_to_use = kMaxJpegWorkingBytes;
  jpeg_mem_src(&s->cinfo, data, size);
  jpeg_read_header(&s->cinfo, TRUE);
  s->cmyk = s->cinfo.jpeg_color_space == JCS_CMYK || s->cinfo.jpeg_color_space == JCS_YCCK;
  s->adobeInverted = s->cinfo.saw_Adobe_marker;
  s->cinfo.out_color_space = s->cmyk ? JCS_CMYK : kDecodeOrder;
  // A picture beyond the pixel bound is scaled down while it decodes, not after.
  s->cinfo.scale_num =
      static_cast<unsigned>(jpegScaleEighths(s->cinfo.image_width, s->cinfo.image_height));
  s->cinfo.scale_denom = 8;
  // Shown at most fitWidth pixels wide: the smallest eighth that still covers it.
  while (s->fitWidth > 0 && s->cinfo.scale_num > 1 &&
         (static_cast<long long>(s->cinfo.image_width) * (s->cinfo.scale_num - 1) + 7) / 8 >=
             s->fitWidth) {
    --s->cinfo.scale_num;
  }
  if (s->cinfo.scale_num == 0) {
    jpeg_destroy_decompress(&s->cinfo);
    return false;
  }
  jpeg_calc_output_dimensions(&s->cinfo);
  if (!decodableSize(s->cinfo.output_width, s->cinfo.output_height) ||
      s->cinfo.output_components != 4) {
    jpeg_destroy_decompress(&s->cinfo);
    return false;
  }
  s->surface = pixels::newSurface(static_cast<int>(s->cinfo.output_width),
                                  static_cast<int>(s->cinfo.output_height));
  if (!s->surface) {
    jpeg_destroy_decompress(&s->cinfo);
    return false;
  }
  cairo_surface_flush(s->surface);
  unsigned char* pixels = cairo_image_surface_get_data(s->surface);
  const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(s->surface));
  jpeg_start_decompress(&s->cinfo);
  // A file of several scans (progressive) is read whole above, a cut one included, and every
  // row below comes from what it held. A single scan is read row by row: once its data ends,
  // the rows after are guesswork, and a few hundred bytes declaring 16 M pixels would cost a
  // whole picture's decoding. They stay clear.
  s->error.dataEnded = false;
  while (s->cinfo.output_scanline < s->cinfo.output_height && !s->error.dataEnded) {
    JSAMPROW row = pixels + stride * s->cinfo.output_scanline;
    if (jpeg_read_scanlines(&s->cinfo, &row, 1) != 1) break;
    if (s->cmyk) cmykToArgb(row, s->cinfo.output_width, s->adobeInverted);
  }
  if (s->cinfo.output_scanline < s->cinfo.output_height) {
    jpeg_abort_decompress(&s->cinfo);
  } else {
    jpeg_finish_decompress(&s->cinfo);
  }
  jpeg_destroy_decompress(&s->cinfo);
  return true;
}

struct EncodeState {
  jpeg_compress_struct cinfo;
  JpegErrorManager error;
  unsigned char* buffer;  // malloc'ed by libjpeg's memory destination
  unsigned long size;
};

// Plain C data only in this frame: libjpeg may longjmp back into it.
bool encodeFrom(EncodeState* s, const unsigned char* data, int width, int height, int stride,
                int quality) {
  s->buffer = nullptr;
  s->size = 0;
  s->cinfo.err = jpeg_std_error(&s->error.pub);
  s->error.pub.error_exit = jumpOnError;
  s->error.pub.output_message = ignoreMessage;
  if (setjmp(s->error.jump)) {
    jpeg_destroy_compress(&s->cinfo);
    std::free(s->buffer);
    s->buffer = nullptr;
    return false;
  }
  jpeg_create_compress(&s->cinfo);
  jpeg_mem_dest(&s->cinfo, &s->buffer, &s->size);
  s->cinfo.image_width = static_cast<JDIMENSION>(width);
  s->cinfo.image_height = static_cast<JDIMENSION>(height);
  s->cinfo.input_components = 4;
  s->cinfo.in_color_space = kEncodeOrder;
  jpeg_set_defaults(&s->cinfo);
  jpeg_set_quality(&s->cinfo, quality, TRUE);
  jpeg_start_compress(&s->cinfo, TRUE);
  while (s->cinfo.next_scanline < s->cinfo.image_height) {
    JSAMPROW row =
        const_cast<unsigned char*>(data) + static_cast<size_t>(stride) * s->cinfo.next_scanline;
    jpeg_write_scanlines(&s->cinfo, &row, 1);
  }
  jpeg_finish_compress(&s->cinfo);
  jpeg_destroy_compress(&s->cinfo);
  return true;
}

}  // namespace

Surface Jpeg::decode(std::string_view bytes, long long fitWidth) {
  if (sniffImageFormat(bytes) != ImageFormat::JPEG) return nullptr;
  DecodeState state;
  state.fitWidth = fitWidth;
  if (!decodeInto(&state, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size())) {
    return nullptr;
  }
  Surface surface(state.surface);
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

std::optional<std::string> Jpeg::encode(cairo_surface_t* surface, int quality) {
  cairo_surface_flush(surface);
  const int q = quality < 0 ? 0 : (quality > 100 ? 100 : quality);
  EncodeState state;
  if (!encodeFrom(&state, cairo_image_surface_get_data(surface),
                  cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface),
                  cairo_image_surface_get_stride(surface), q)) {
    return std::nullopt;
  }
  std::string out(reinterpret_cast<const char*>(state.buffer), state.size);
  std::free(state.buffer);
  return out;
}

}  // namespace kit::codec
