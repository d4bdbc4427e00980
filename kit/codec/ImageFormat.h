#pragma once
// Recognising encoded pictures by their first bytes, never by a file name or a content label,
// and reading the pixel size their header declares without decoding them.

#include <optional>
#include <string>
#include <string_view>

namespace kit {

enum class ImageFormat { Unknown, PNG, JPEG, GIF };

ImageFormat sniffImageFormat(std::string_view bytes);
// "PNG", "JPG", "GIF" (the photo library's spelling); "" for Unknown.
std::string imageFormatExtension(ImageFormat format);
// "image/png", "image/jpeg", "image/gif"; "" for Unknown.
std::string imageFormatMimeType(ImageFormat format);

// The format and the pixel size a picture's header declares (a JPEG's first frame header, a
// GIF's logical screen); nullopt when the bytes are no picture or the header is cut short or
// declares an empty size.
struct ImageHeader {
  ImageFormat format = ImageFormat::Unknown;
  long long width = 0;
  long long height = 0;
};
std::optional<ImageHeader> readImageHeader(std::string_view bytes);

// Decoding limits, fit for a phone: a decoded picture holds at most kMaxDecodedPixels pixels
// (64 MiB at 4 bytes a pixel), whatever its shape, so a long strip keeps its full width. A JPEG
// beyond it is decoded at the largest of 1/8, 2/8 ... 7/8 of its size that fits; a PNG or GIF
// beyond it is refused rather than allocated (a few bytes can declare a 65535 x 65535 canvas).
inline constexpr long long kMaxDecodedPixels = 16LL * 1024 * 1024;
inline constexpr int kMaxDecodedSide = 32767;  // cairo's limit
// The JPEG library's own working memory (a progressive file keeps every coefficient of the
// whole picture, even when decoding at a smaller scale); a file that needs more is refused.
inline constexpr long long kMaxJpegWorkingBytes = 64LL * 1024 * 1024;
// Scans a JPEG may have. Each scan of a progressive file passes over the whole picture again, so a
// small file of thousands of scans costs seconds; encoders write about ten, and a file beyond
// this is refused.
inline constexpr int kMaxJpegScans = 256;
// Bytes of decoded frames an animated GIF may hold (at the size they are kept); later frames are
// dropped. Ordinary animations, a few hundred pixels a side, keep hundreds of frames within it.
inline constexpr long long kMaxAnimationBytes = 64LL * 1024 * 1024;
inline constexpr size_t kMaxAnimationFrames = 4096;

// Whether a picture of `width` x `height` pixels may be decoded.
bool decodableSize(long long width, long long height);
// For a JPEG of `width` x `height`: the largest n from 1 to 8 for which the picture decoded at
// n/8 of its size (sides rounded up, as libjpeg scales) is decodableSize(); 0 when none is.
int jpegScaleEighths(long long width, long long height);
// Whether the decoders take a picture of this format and declared size: a JPEG at some scale,
// anything else within decodableSize().
bool acceptedSize(ImageFormat format, long long width, long long height);

}  // namespace kit
