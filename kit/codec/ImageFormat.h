#pragma once
// Recognising encoded pictures by their first bytes, never by a file name or a content label.

#include <string>
#include <string_view>

namespace kit {

enum class ImageFormat { Unknown, PNG, JPEG, GIF };

ImageFormat sniffImageFormat(std::string_view bytes);
// "PNG", "JPG", "GIF" (the photo library's spelling); "" for Unknown.
std::string imageFormatExtension(ImageFormat format);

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
