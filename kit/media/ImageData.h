#pragma once
// Making images from encoded bytes and files, and encoding them: the codec is chosen by the
// bytes' signature (PNG, JPEG, GIF). Data that is not a picture gives nullptr, never a crash.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kit/ui/Image.h"

namespace kit {

// A still image: the picture, or a GIF's first frame.
ImagePtr imageWithData(std::string_view bytes, double scale = 1);
// A GIF's frames with their delays (`images()` non-empty) when it has more than one frame; a
// still image for a one-frame GIF and for PNG or JPEG data.
ImagePtr animatedGIFWithData(std::string_view bytes);
// The same for a picture never shown more than `fitWidth` pixels wide: at most that wide, its
// size in points its own (kit/media/ImageFit.h). A JPEG, a PNG or each frame of a GIF is scaled
// down while it decodes (an interlaced PNG shown more than half its width decodes whole first).
ImagePtr animatedGIFWithData(std::string_view bytes, int fitWidth);
// Tests see every decode of imageWithData and animatedGIFWithData through this: it is called
// with the bytes before each of them, on the thread that decodes. Empty: nothing is called.
void setImageDecodeObserverForTesting(std::function<void(std::string_view bytes)> observer);

// A still image read from a file. A name ending in "@2x" or "@3x" before the extension gives that
// scale, as bundle pictures are named; nullptr when the file is missing or not a picture.
ImagePtr imageWithContentsOfFile(const std::filesystem::path& path);

// JPEG of the image (its first frame) at `quality` from 0 to 1; nullopt for a null image.
std::optional<std::string> JPEGRepresentation(const ImagePtr& image, double quality);
// PNG of the image (its first frame); nullopt for a null image.
std::optional<std::string> PNGRepresentation(const ImagePtr& image);

}  // namespace kit
