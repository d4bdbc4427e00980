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

// Decoding limits: a picture whose declared size goes beyond them is refused rather than
// allocated (a few bytes can declare a 65535 x 65535 canvas).
inline constexpr long long kMaxDecodedPixels = 50'000'000;
inline constexpr int kMaxDecodedSide = 32767;  // cairo's limit
// Bytes of decoded frames an animated GIF may hold; later frames are dropped.
inline constexpr long long kMaxAnimationBytes = 256LL * 1024 * 1024;
inline constexpr size_t kMaxAnimationFrames = 4096;

// Whether a picture of `width` x `height` pixels may be decoded.
bool decodableSize(long long width, long long height);

}  // namespace kit
