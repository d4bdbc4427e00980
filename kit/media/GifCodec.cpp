#include "kit/media/GifCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gif_lib.h>

#include "kit/media/ImageFormat.h"
#include "kit/media/Pixels.h"

namespace kit {

namespace {

struct MemorySource {
  const unsigned char* data;
  size_t size;
  size_t position;
};

int readFromMemory(GifFileType* gif, GifByteType* buffer, int length) {
  auto* source = static_cast<MemorySource*>(gif->UserData);
  if (length <= 0) return 0;
  const size_t n = std::min(static_cast<size_t>(length), source->size - source->position);
  std::memcpy(buffer, source->data + source->position, n);
  source->position += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

// Browsers show delays of 0 and 1 hundredths as 0.1 s, and so do we: such GIFs were made for them.
double frameDelaySeconds(int hundredths) {
  return hundredths <= 1 ? 0.1 : hundredths / 100.0;
}

class Decoder {
 public:
  Decoder(std::string_view bytes, double scale, size_t maxFrames)
      : scale_(scale), maxFrames_(maxFrames) {
    source_ = {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0};
  }

  bool run() {
    int error = 0;
    gif_.reset(DGifOpen(&source_, readFromMemory, &error));
    if (!gif_) return false;
    width_ = gif_->SWidth;
    height_ = gif_->SHeight;
    while (frames_.size() < maxFrames_) {
      GifRecordType type = UNDEFINED_RECORD_TYPE;
      if (DGifGetRecordType(gif_.get(), &type) == GIF_ERROR) break;
      if (type == TERMINATE_RECORD_TYPE) break;
      if (type == EXTENSION_RECORD_TYPE) {
        if (!readExtension()) break;
      } else if (type == IMAGE_DESC_RECORD_TYPE) {
        if (!readFrame()) break;
      } else {
        break;
      }
    }
    return !frames_.empty();
  }

  std::vector<ImagePtr>& frames() { return frames_; }
  std::vector<double>& delays() { return delays_; }

 private:
  bool readExtension() {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif_.get(), &code, &block) == GIF_ERROR) return false;
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
      GraphicsControlBlock gcb;
      if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) {
        control_ = gcb;
        hasControl_ = true;
      }
    }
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
    if (frames_.empty() && (width_ <= 0 || height_ <= 0)) {
      // Some encoders leave the logical screen empty: the first frame gives the size.
      width_ = static_cast<int>(desc.Left + fw);
      height_ = static_cast<int>(desc.Top + fh);
    }
    if (!decodableSize(width_, height_)) return false;
    const long long frameBytes = static_cast<long long>(width_) * height_ * 4;
    if (frameBytes * static_cast<long long>(frames_.size() + 1) > kMaxAnimationBytes &&
        !frames_.empty()) {
      return false;
    }
    const ColorMapObject* colors = desc.ColorMap ? desc.ColorMap : gif_->SColorMap;
    if (!colors || !colors->Colors) return false;

    std::vector<GifPixelType> raster(static_cast<size_t>(fw * fh));
    if (!readRaster(raster, static_cast<int>(fw), static_cast<int>(fh), desc.Interlace)) {
      return false;
    }
    if (canvas_.empty()) canvas_.assign(static_cast<size_t>(width_) * height_, 0);

    const GraphicsControlBlock control = hasControl_ ? control_ : GraphicsControlBlock{
        DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    hasControl_ = false;
    std::vector<std::uint32_t> before;
    if (control.DisposalMode == DISPOSE_PREVIOUS) before = canvas_;

    const int left = desc.Left, top = desc.Top;
    for (int y = 0; y < fh; ++y) {
      const int cy = top + y;
      if (cy < 0 || cy >= height_) continue;
      for (int x = 0; x < fw; ++x) {
        const int cx = left + x;
        if (cx < 0 || cx >= width_) continue;
        const int index = raster[static_cast<size_t>(y) * fw + x];
        if (index == control.TransparentColor || index >= colors->ColorCount) continue;
        const GifColorType& c = colors->Colors[index];
        canvas_[static_cast<size_t>(cy) * width_ + cx] =
            0xff000000u | (std::uint32_t(c.Red) << 16) | (std::uint32_t(c.Green) << 8) | c.Blue;
      }
    }
    ImagePtr frame = snapshot();
    if (!frame) return false;
    frames_.push_back(std::move(frame));
    delays_.push_back(frameDelaySeconds(control.DelayTime));

    if (control.DisposalMode == DISPOSE_BACKGROUND) {
      for (int y = std::max(0, top); y < std::min(height_, top + static_cast<int>(fh)); ++y) {
        for (int x = std::max(0, left); x < std::min(width_, left + static_cast<int>(fw)); ++x) {
          canvas_[static_cast<size_t>(y) * width_ + x] = 0;
        }
      }
    } else if (control.DisposalMode == DISPOSE_PREVIOUS) {
      canvas_ = std::move(before);
    }
    return true;
  }

  bool readRaster(std::vector<GifPixelType>& raster, int w, int h, bool interlaced) {
    if (!interlaced) {
      for (int y = 0; y < h; ++y) {
        if (DGifGetLine(gif_.get(), &raster[static_cast<size_t>(y) * w], w) == GIF_ERROR) {
          return false;
        }
      }
      return true;
    }
    static constexpr int kOffsets[] = {0, 4, 2, 1};
    static constexpr int kSteps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (int y = kOffsets[pass]; y < h; y += kSteps[pass]) {
        if (DGifGetLine(gif_.get(), &raster[static_cast<size_t>(y) * w], w) == GIF_ERROR) {
          return false;
        }
      }
    }
    return true;
  }

  ImagePtr snapshot() const {
    cairo_surface_t* surface = pixels::newSurface(width_, height_);
    if (!surface) return nullptr;
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height_; ++y) {
      std::memcpy(data + static_cast<size_t>(y) * stride, &canvas_[static_cast<size_t>(y) * width_],
                  static_cast<size_t>(width_) * 4);
    }
    // Canvas pixels are opaque or fully transparent, so they are already premultiplied.
    cairo_surface_mark_dirty(surface);
    ImagePtr image = Image::fromSurface(surface, scale_);
    cairo_surface_destroy(surface);
    return image;
  }

  MemorySource source_{};
  std::unique_ptr<GifFileType, GifCloser> gif_;
  double scale_;
  size_t maxFrames_;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> canvas_;
  GraphicsControlBlock control_{};
  bool hasControl_ = false;
  std::vector<ImagePtr> frames_;
  std::vector<double> delays_;
};

}  // namespace

ImagePtr GifCodec::decodeFirstFrame(std::string_view bytes, double scale) {
  if (sniffImageFormat(bytes) != ImageFormat::GIF) return nullptr;
  Decoder decoder(bytes, scale, 1);
  if (!decoder.run()) return nullptr;
  return decoder.frames().front();
}

ImagePtr GifCodec::decodeAnimated(std::string_view bytes, double scale) {
  if (sniffImageFormat(bytes) != ImageFormat::GIF) return nullptr;
  Decoder decoder(bytes, scale, kMaxAnimationFrames);
  if (!decoder.run()) return nullptr;
  if (decoder.frames().size() == 1) return decoder.frames().front();
  return Image::animated(std::move(decoder.frames()), std::move(decoder.delays()));
}

}  // namespace kit
