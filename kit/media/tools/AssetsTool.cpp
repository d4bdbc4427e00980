// assets-tool SVG_FOLDER OUT_FOLDER NAME.EXT...
//
// Draws each NAME.svg of SVG_FOLDER at scale 2 and writes it to OUT_FOLDER/NAME.EXT as PNG or
// JPEG (JPEG on white, as it has no transparency). Used by the build for the bundle pictures
// the app opens by file name.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include <cairo.h>

#include "kit/foundation/FileManager.h"
#include "kit/media/ImageData.h"
#include "kit/media/SvgImage.h"

namespace {

// Handed to imageFromSvg as the drawing scale for every picture.
constexpr double kScale = 2;

// Paints white and then the image over it, so transparent pixels come out white and
// half-transparent ones are blended with white. The result keeps the source image's scale.
kit::ImagePtr onWhite(const kit::Image& image) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.pixelWidth(), image.pixelHeight());
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_surface(cr, image.surface(), 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  kit::ImagePtr result = kit::Image::fromSurface(surface, image.scale());
  cairo_surface_destroy(surface);
  return result;
}

// The SVG is found by the target's stem, e.g. "logo.jpg" reads SVG_FOLDER/logo.svg and writes
// OUT_FOLDER/logo.jpg. The extension is compared as written, so ".PNG" is refused.
bool draw(const std::filesystem::path& svgFolder, const std::filesystem::path& outFolder,
          const std::string& fileName) {
  const std::filesystem::path target(fileName);
  const std::string ext = target.extension().string();
  const std::filesystem::path source = svgFolder / (target.stem().string() + ".svg");
  const std::optional<std::string> svg = kit::files::readBytes(source);
  if (!svg) {
    std::fprintf(stderr, "assets-tool: cannot read %s\n", source.c_str());
    return false;
  }
  kit::ImagePtr image = kit::imageFromSvg(*svg, kScale);
  if (!image) {
    std::fprintf(stderr, "assets-tool: cannot render %s\n", source.c_str());
    return false;
  }
  std::optional<std::string> bytes;
  if (ext == ".png") {
    bytes = kit::PNGRepresentation(image);
  } else if (ext == ".jpg" || ext == ".jpeg") {
    bytes = kit::JPEGRepresentation(onWhite(*image), 0.92);
  } else {
    std::fprintf(stderr, "assets-tool: %s: only .png and .jpg are drawn\n", fileName.c_str());
    return false;
  }
  std::string error;
  // The output folder is made when missing, and the file is written with mode 0644 (owner read and
  // write, everyone else read).
  if (!bytes || !kit::files::createDirectories(outFolder, &error) ||
      !kit::files::writeAtomically(
          outFolder / target.filename(), *bytes,
          std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
              std::filesystem::perms::group_read | std::filesystem::perms::others_read,
          &error)) {
    std::fprintf(stderr, "assets-tool: cannot write %s %s\n", fileName.c_str(), error.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Too few arguments exit with 2, apart from the 1 of a failed picture.
  if (argc < 3) {
    std::fprintf(stderr, "usage: assets-tool SVG_FOLDER OUT_FOLDER NAME.EXT...\n");
    return 2;
  }
  bool ok = true;
  // draw runs before "&& ok", so every name is tried even after a failure. With no names given,
  // nothing is drawn and 0 is returned.
  for (int i = 3; i < argc; ++i) ok = draw(argv[1], argv[2], argv[i]) && ok;
  return ok ? 0 : 1;
}
