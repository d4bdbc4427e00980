#pragma once
// Named images of the bundle: imageNamed("praise") renders assets/images/praise.svg at the
// screen's scale and keeps the result, so every later call returns the same image.

#include <string_view>

#include "kit/ui/Image.h"

namespace kit {

// The bundle image of that name, or nullptr when the bundle has none. A name with a picture
// extension ("37x-Checkmark.png", "placeholder.jpg") finds the SVG source of the same stem first,
// then the picture file itself. The image's name() is `name`. Thread-safe.
ImagePtr imageNamed(std::string_view name);

// The scale named images are rendered at; 0 (the default) follows kit::Screen::main().
void setNamedImageScale(double scale);
double namedImageScale();
// Forgets every rendered image (tests that swap the bundle).
void clearNamedImageCache();

// Makes imageNamed the provider behind kit::namedImage(), the seam views of kit/ui use. Done at
// start-up by any program that links this file; callable again after a test replaced it.
void installNamedImageProvider();

}  // namespace kit
