/*
 * Decodes a GIF held in memory by pulling records through giflib's read callback. Each image is
 * drawn onto one screen-sized ARGB canvas, and the canvas is copied as that image's frame,
 * averaged down when a fit width asks for it. Decoder::run drives the record loop, and a graphics
 * control block read before an image applies to that image only. Decoding ends at the first
 * unreadable record and keeps the frames made before it. Encoding reduces each cairo frame to a
 * 6×6×6 colour cube and writes through a callback that appends to a string.
 */
#include "kit/codec/Gif.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gif_lib.h>

#include "kit/codec/DecodeStop.h"
#include "kit/codec/ImageFormat.h"
#include "kit/codec/Pixels.h"

namespace kit::codec {

namespace {

struct MemorySource {
  const unsigned char* data;
  size_t size;
  size_t position;
};

// giflib's read callback: copies at most what is left after position, so near the end it returns
// fewer bytes than asked (0 once all is read) and never reads past the buffer.
int readFromMemory(GifFileType* gif, GifByteType* buffer, int length) {
  auto* source = static_cast<MemorySource*>(gif->UserData);
  if (length <= 0) return 0;
  const size_t n = std::min(static_cast<size_t>(length), source->size - source->position);
  std::memcpy(buffer, source->data + source->position, n);
  source->position += n;
  return static_cast<int>(n);
}

// Deleter for gif_: closes the handle through giflib and ignores the close error.
struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

// Browsers show delays of 0 and 1 hundredths as 0.1 s, and so do we: such GIFs were made for them.
double frameDelaySeconds(int hundredths) { return hundredths <= 1 ? 0.1 : hundredths / 100.0; }

// One decode: the read position, the composed canvas (width_ × height_ words, 0 meaning
// transparent) and the frames made so far; call run once, then take.
class Decoder {
 public:
  Decoder(std::string_view bytes, size_t maxFrames, int fitWidth)
      : maxFrames_(maxFrames), fitWidth_(fitWidth) {
    source_ = {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0};
  }

  bool run() {
    int error = 0;
    gif_.reset(DGifOpen(&source_, readFromMemory, &error));
    if (!gif_) return false;
    width_ = gif_->SWidth;
    height_ = gif_->SHeight;
    // Reaching the frame cap ends the loop before any further record is parsed.
    while (frames_.size() < maxFrames_) {
      GifRecordType type = UNDEFINED_RECORD_TYPE;
      if (DGifGetRecordType(gif_.get(), &type) == GIF_ERROR) break;
      if (type == TERMINATE_RECORD_TYPE) break;
      if (type == EXTENSION_RECORD_TYPE) {
        if (!readExtension()) break;
      } else if (type == IMAGE_DESC_RECORD_TYPE) {
        if (!readFrame()) break;
      } else {
        // An unknown record type ends decoding like an error; the frames already made are kept.
        break;
      }
    }
    return !frames_.empty();
  }

  GifFrames take() { return GifFrames{std::move(frames_), std::move(delays_), width_}; }

 private:
  bool readExtension() {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif_.get(), &code, &block) == GIF_ERROR) return false;
    // Only a graphics control block with at least its 4 bytes is read; it waits for the next image
    // and is replaced if another block comes first.
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
      GraphicsControlBlock gcb;
      if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) {
        control_ = gcb;
        hasControl_ = true;
      }
    }
    // Every sub-block is read until block becomes null, so that the next record type is read from
    // the right place.
    while (block) {
      if (DGifGetExtensionNext(gif_.get(), &block) == GIF_ERROR) return false;
    }
    return true;
  }

  bool readFrame() {
    if (DGifGetImageDesc(gif_.get()) == GIF_ERROR) return false;
    const GifImageDesc& desc = gif_->Image;
    const long long fw = desc.Width, fh = desc.Height;
    if (!decodableSize(fw, fh)) return false;
    // Example: a first frame at left 10 and 30 wide, on a screen declared empty, makes the screen
    // 40 wide.
    if (frames_.empty() && (width_ <= 0 || height_ <= 0)) {
      // Some encoders leave the logical screen empty: the first frame gives the size.
      width_ = static_cast<int>(desc.Left + fw);
      height_ = static_cast<int>(desc.Top + fh);
    }
    // The screen, possibly just derived, is checked as well; this check is repeated for every
    // frame.
    if (!decodableSize(width_, height_)) return false;
    // The kept size is fixed by the first frame and serves every later one.
    if (frames_.empty()) keepSize();
    // Each frame costs keptWidth × keptHeight × 4 bytes; a frame that would push the total past
    // kMaxAnimationBytes is refused unless it is the first, so one frame is always tried. Example:
    // 100×100 kept costs 40000 bytes per frame.
    const long long frameBytes = static_cast<long long>(keptWidth_) * keptHeight_ * 4;
    if (frameBytes * static_cast<long long>(frames_.size() + 1) > kMaxAnimationBytes &&
        !frames_.empty()) {
      return false;
    }
    // A frame's own colour table wins over the global one; with neither, decoding ends.
    const ColorMapObject* colors = desc.ColorMap ? desc.ColorMap : gif_->SColorMap;
    if (!colors || !colors->Colors) return false;
    // The canvas starts fully transparent and is allocated once, at the screen's size.
    if (canvas_.empty()) canvas_.assign(static_cast<size_t>(width_) * height_, 0);

    // Without a preceding control block a frame has no delay (shown as 0.1 s), no transparency and
    // unspecified disposal; clearing hasControl_ makes a block apply to one frame only.
    const GraphicsControlBlock control =
        hasControl_ ? control_
                    : GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    hasControl_ = false;
    const int left = desc.Left, top = desc.Top;
    // The part of the screen the frame covers: all that its disposal clears or restores.
    const int fromX = std::min(width_, left), toX = std::min(width_, left + static_cast<int>(fw));
    // Both ranges are clipped to the screen; a frame wholly off screen gives empty ranges, which
    // disposal then leaves untouched.
    const int fromY = std::min(height_, top), toY = std::min(height_, top + static_cast<int>(fh));
    std::vector<std::uint32_t> before;
    // What the frame covers is only kept to restore when a later frame may be read onto it.
    if (control.DisposalMode == DISPOSE_PREVIOUS && frames_.size() + 1 < maxFrames_) {
      before.reserve(static_cast<size_t>(toX - fromX) * static_cast<size_t>(toY - fromY));
      // The covered rectangle is saved row by row, toX − fromX words per row, in the order the
      // restore below reads it back.
      for (int y = fromY; y < toY; ++y) {
        const auto row = canvas_.begin() + static_cast<std::ptrdiff_t>(y) * width_;
        before.insert(before.end(), row + fromX, row + toX);
      }
    }
    // A read error or a stop inside drawFrame ends decoding without this frame.
    if (!drawFrame(desc, *colors, control.TransparentColor)) return false;
    // The frame is copied after drawing and before disposal, so it shows the composed screen;
    // disposal only changes what later frames are drawn on.
    Surface frame = snapshot();
    if (!frame) return false;
    frames_.push_back(std::move(frame));
    delays_.push_back(frameDelaySeconds(control.DelayTime));

    // Clearing sets the covered part to transparent, not to a background colour.
    if (control.DisposalMode == DISPOSE_BACKGROUND) {
      for (int y = fromY; y < toY; ++y) {
        for (int x = fromX; x < toX; ++x) canvas_[static_cast<size_t>(y) * width_ + x] = 0;
      }
    } else if (control.DisposalMode == DISPOSE_PREVIOUS && !before.empty()) {
      // Runs only when the rectangle was saved, so a last frame with DISPOSE_PREVIOUS leaves the
      // canvas as drawn.
      auto kept = before.begin();
      for (int y = fromY; y < toY; ++y) {
        std::copy(kept, kept + (toX - fromX),
                  canvas_.begin() + static_cast<std::ptrdiff_t>(y) * width_ + fromX);
        kept += toX - fromX;
      }
    }
    return true;
  }

  // The size frames are kept at: the screen's, or at most fitWidth_ wide, the height in
  // proportion.
  void keepSize() {
    keptWidth_ = width_;
    keptHeight_ = height_;
    if (fitWidth_ <= 0 || width_ <= fitWidth_) return;
    keptWidth_ = fitWidth_;
    // Example: a 1000×600 screen with fitWidth 250 keeps frames 250×150; the height is at least 1,
    // so a 1000×1 screen kept 250 wide stays 1 high.
    keptHeight_ = static_cast<int>(
        std::max<long long>(1, std::llround(double(height_) * fitWidth_ / width_)));
  }

  // Reads the frame's rows one at a time into a single row and draws on the canvas only what
  // falls on the logical screen: a frame larger than its screen is never held whole. The rows
  // below the screen are skipped undecoded once no later row can be seen.
  bool drawFrame(const GifImageDesc& desc, const ColorMapObject& colors, int transparent) {
    const int w = desc.Width, h = desc.Height, left = desc.Left, top = desc.Top;
    // Frame rows from 0 up to this one fall on the screen (a frame's offsets are never negative).
    const int visibleRows = std::clamp(height_ - top, 0, h);
    // Example: a 50×50 frame at (80, 120) on a 100×100 screen has 20 visible columns and 0 visible
    // rows.
    const int visibleColumns = std::clamp(width_ - left, 0, w);
    // The row buffer spans the frame's full width, because giflib writes a whole line even when
    // fewer columns are drawn.
    std::vector<GifPixelType> row(static_cast<size_t>(w));
    const auto draw = [&](int y) {
      if (y >= visibleRows) return;
      std::uint32_t* out = &canvas_[static_cast<size_t>(top + y) * width_ + left];
      for (int x = 0; x < visibleColumns; ++x) {
        const int index = row[static_cast<size_t>(x)];
        // Transparent pixels, and indices past the colour table, leave the canvas as it was, which
        // is how earlier frames show through.
        if (index == transparent || index >= colors.ColorCount) continue;
        const GifColorType& c = colors.Colors[index];
        // Written with alpha 0xff, so the canvas holds only opaque words or zero.
        out[x] =
            0xff000000u | (std::uint32_t(c.Red) << 16) | (std::uint32_t(c.Green) << 8) | c.Blue;
      }
    };
    if (!desc.Interlace) {
      for (int y = 0; y < visibleRows; ++y) {
        if (decodeStopped()) return false;
        if (DGifGetLine(gif_.get(), row.data(), w) == GIF_ERROR) return false;
        draw(y);
      }
      // Rows below the screen are never decoded; skipping the rest of the compressed data lets the
      // next record be read.
      return visibleRows == h || skipRestOfFrame();
    }
    // Interlaced: four passes, each over the whole frame; only the last one's rows below the
    // screen can go undecoded.
    static constexpr int kOffsets[] = {0, 4, 2, 1};
    // Pass 0 reads rows 0, 8, 16…, pass 1 rows 4, 12…, pass 2 rows 2, 6…, pass 3 the odd rows;
    // rows below the screen in passes 0–2 are still decoded and then dropped by draw.
    static constexpr int kSteps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (int y = kOffsets[pass]; y < h; y += kSteps[pass]) {
        // Pass 3's rows only increase, so once one falls below the screen every remaining row
        // does, and the rest is skipped.
        if (pass == 3 && y >= visibleRows) return skipRestOfFrame();
        // The stop flag is checked before each row, so a stop ends even a large frame within one
        // row.
        if (decodeStopped()) return false;
        if (DGifGetLine(gif_.get(), row.data(), w) == GIF_ERROR) return false;
        draw(y);
      }
    }
    return true;
  }

  // Passes over what is left of the frame's compressed data without decoding it, so that the
  // next record can be read.
  bool skipRestOfFrame() {
    GifByteType* block = nullptr;
    do {
      // DGifGetCodeNext hands out the next compressed block and sets block to null at the end of
      // the image data.
      if (DGifGetCodeNext(gif_.get(), &block) == GIF_ERROR) return false;
    } while (block);
    return true;
  }

  Surface snapshot() const {
    // If the surface cannot be made, the frame is dropped and decoding ends.
    Surface surface(pixels::newSurface(keptWidth_, keptHeight_));
    if (!surface) return nullptr;
    // Flushing before writing the pixel data directly and marking it dirty afterwards are what
    // cairo needs for direct writes.
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    if (keptWidth_ != width_) {
      averageInto(data, stride);
      cairo_surface_mark_dirty(surface.get());
      return surface;
    }
    // Each canvas row is width_ words; the surface's rows lie stride bytes apart, which may be
    // more than that.
    for (int y = 0; y < height_; ++y) {
      std::memcpy(data + static_cast<size_t>(y) * stride, &canvas_[static_cast<size_t>(y) * width_],
                  static_cast<size_t>(width_) * 4);
    }
    // Canvas pixels are opaque or fully transparent, so they are already premultiplied.
    cairo_surface_mark_dirty(surface.get());
    return surface;
  }

  // Writes the canvas averaged down to the kept size: each kept pixel the average of the canvas
  // pixels it covers (a box filter), which are already premultiplied.
  void averageInto(unsigned char* data, int stride) const {
    std::vector<std::uint64_t> sums(static_cast<size_t>(keptWidth_) * 4);
    for (int oy = 0; oy < keptHeight_; ++oy) {
      // Kept row oy covers canvas rows from oy·height/keptHeight up to (oy+1)·height/keptHeight,
      // so the ranges tile the canvas; example: 600 rows kept as 150 gives 4 rows each.
      const int fromY = static_cast<int>(static_cast<long long>(oy) * height_ / keptHeight_);
      const int toY = static_cast<int>(static_cast<long long>(oy + 1) * height_ / keptHeight_);
      std::fill(sums.begin(), sums.end(), 0);
      for (int y = fromY; y < toY; ++y) {
        const std::uint32_t* row = &canvas_[static_cast<size_t>(y) * width_];
        // x carries on from one kept column to the next, so each canvas pixel of the row adds to
        // exactly one sum.
        int x = 0;
        for (int ox = 0; ox < keptWidth_; ++ox) {
          const int toX = static_cast<int>(static_cast<long long>(ox + 1) * width_ / keptWidth_);
          std::uint64_t* sum = &sums[static_cast<size_t>(ox) * 4];
          for (; x < toX; ++x) {
            // Channel c is byte c of the word, from blue in the low byte to alpha in the high
            // byte.
            for (int c = 0; c < 4; ++c) sum[c] += (row[x] >> (8 * c)) & 0xFF;
          }
        }
      }
      auto* out = reinterpret_cast<std::uint32_t*>(data + static_cast<size_t>(oy) * stride);
      for (int ox = 0; ox < keptWidth_; ++ox) {
        const long long fromX = static_cast<long long>(ox) * width_ / keptWidth_;
        const long long toX = static_cast<long long>(ox + 1) * width_ / keptWidth_;
        const auto count = static_cast<std::uint64_t>((toX - fromX) * (toY - fromY));
        std::uint32_t pixel = 0;
        for (int c = 0; c < 4; ++c) {
          // Adding count/2 rounds to the nearest value; example: sums 255 and 0 over 2 pixels give
          // (255 + 1) / 2 = 128.
          pixel |= static_cast<std::uint32_t>((sums[static_cast<size_t>(ox) * 4 + c] + count / 2) /
                                              count)
                   << (8 * c);
        }
        out[ox] = pixel;
      }
    }
  }

  MemorySource source_{};
  std::unique_ptr<GifFileType, GifCloser> gif_;
  size_t maxFrames_;
  int fitWidth_;
  // width_ and height_ are the logical screen, fixed once the first frame is read; keptWidth_ and
  // keptHeight_ are the size the frames are stored at.
  int width_ = 0;
  int height_ = 0;
  int keptWidth_ = 0;
  int keptHeight_ = 0;
  std::vector<std::uint32_t> canvas_;
  // control_ is the last graphics control block read; hasControl_ says no frame has used it yet.
  GraphicsControlBlock control_{};
  bool hasControl_ = false;
  std::vector<Surface> frames_;
  std::vector<double> delays_;
};

// An RGB24 pixel of cairo is a native-endian 32-bit xRGB word.
inline void rgbAt(const unsigned char* row, int x, unsigned& r, unsigned& g, unsigned& b) {
  uint32_t px;
  std::memcpy(&px, row + static_cast<size_t>(x) * 4, 4);
  r = (px >> 16) & 0xFF;
  g = (px >> 8) & 0xFF;
  b = px & 0xFF;
}

// giflib's write callback: appends all it is given to the string in UserData and reports it all
// written.
int appendGifBytes(GifFileType* gif, const GifByteType* data, int length) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
  return length;
}

// Rounds each channel to the nearest of 6 levels and indexes the cube as r·36 + g·6 + b; example:
// (255, 128, 0) gives levels 5, 3, 0 and index 198.
inline int paletteIndex(unsigned r, unsigned g, unsigned b) {
  auto level = [](unsigned v) { return static_cast<int>((v * 5 + 127) / 255); };
  return level(r) * 36 + level(g) * 6 + level(b);
}

}  // namespace

// The format is sniffed before giflib is opened; a cap of zero gives no frames, and any cap is
// lowered to kMaxAnimationFrames.
GifFrames Gif::decode(std::string_view bytes, size_t maxFrames, int fitWidth) {
  if (sniffImageFormat(bytes) != ImageFormat::GIF || maxFrames == 0) return {};
  Decoder decoder(bytes, std::min(maxFrames, kMaxAnimationFrames), fitWidth);
  if (!decoder.run()) return {};
  return decoder.take();
}

std::optional<std::string> Gif::encode(const std::vector<cairo_surface_t*>& frames,
                                       int delayCentiseconds) {
  if (frames.empty()) return std::nullopt;
  // The first frame sets the screen size; a later frame of another size fails the whole encode.
  const int width = cairo_image_surface_get_width(frames.front());
  const int height = cairo_image_surface_get_height(frames.front());

  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, appendGifBytes, &error);
  if (!gif) return std::nullopt;

  // Entries 0–215 are the cube with channels in steps of 51; entries 216–255 are black, and
  // paletteIndex never picks them since its largest index is 215.
  ColorMapObject* palette = GifMakeMapObject(256, nullptr);
  for (int i = 0; i < 256; ++i) {
    const int level[] = {0, 51, 102, 153, 204, 255};
    palette->Colors[i].Red = static_cast<GifByteType>(i < 216 ? level[i / 36] : 0);
    palette->Colors[i].Green = static_cast<GifByteType>(i < 216 ? level[(i / 6) % 6] : 0);
    palette->Colors[i].Blue = static_cast<GifByteType>(i < 216 ? level[i % 6] : 0);
  }
  // true asks giflib for GIF89a, the version whose graphics control and application extensions are
  // written here.
  EGifSetGifVersion(gif, true);
  bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, palette) == GIF_OK;
  // The screen descriptor keeps its own copy of the palette.
  GifFreeMapObject(palette);

  // Loop for ever (the application extension browsers and decoders agree on).
  static const GifByteType appName[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  // The loop sub-block: 1, then a 16-bit little-endian repeat count of 0, which means repeating
  // without end.
  static const GifByteType loop[] = {1, 0, 0};
  ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
       EGifPutExtensionBlock(gif, sizeof appName, appName) == GIF_OK &&
       EGifPutExtensionBlock(gif, sizeof loop, loop) == GIF_OK &&
       EGifPutExtensionTrailer(gif) == GIF_OK;

  std::vector<GifPixelType> line(static_cast<size_t>(width));
  for (cairo_surface_t* frame : frames) {
    if (!ok) break;
    cairo_surface_flush(frame);
    // Each frame covers the whole screen at (0, 0) and stays in place after it is shown, with no
    // transparent colour.
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = delayCentiseconds;
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    // Packs the block into the 4 bytes written by the next call.
    EGifGCBToExtension(&gcb, extension);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK &&
         EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    // The size is checked after the image descriptor is written, but ok stays false, so the output
    // is discarded.
    if (cairo_image_surface_get_width(frame) != width ||
        cairo_image_surface_get_height(frame) != height) {
      ok = false;
      break;
    }
    const unsigned char* data = cairo_image_surface_get_data(frame);
    const int stride = cairo_image_surface_get_stride(frame);
    // Alpha is never read; each pixel's stored RGB values are used as they are.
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
  // The file is closed even after a failure, which frees giflib's handle; out is returned only
  // when every write and the close succeeded.
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace kit::codec
