/*
 * Writes three painted sample pictures into a photo album folder when it holds none, one file at a
 * time.
 */
#include "shell/AlbumSeed.h"

#include <vector>

#include "kit/foundation/FileManager.h"
#include "kit/media/AssetsLibrary.h"
#include "server/ContentModel.h"
#include "server/ImagePainter.h"

namespace mirthly::shell {

// Any picture already there makes this a no-op. Otherwise each sample is written atomically,
// readable and writable by the owner only. The first failure returns how many were written before
// it, with `error` set by the file call.
int AlbumSeed::fill(const std::filesystem::path& folder, std::string* error) {
  if (!kit::AssetsLibrary(folder).assets().empty()) return 0;
  if (!kit::files::createDirectories(folder, error)) return 0;
  using Format = server::ImageRecipe::Format;
  struct Sample {
    const char* fileName;
    server::ImageRecipe recipe;
  };
  const std::vector<Sample> samples = {
      {"IMG_0001.JPG", {"face", "哈哈", 640, 480, 11, Format::Jpeg}},
      {"IMG_0002.PNG", {"stripes", "", 480, 480, 23, Format::Png}},
      {"IMG_0003.GIF", {"bounce", "", 240, 240, 5, Format::Gif}},
  };
  int written = 0;
  for (const auto& sample : samples) {
    if (!kit::files::writeAtomically(
            folder / sample.fileName, server::ImagePainter::paint(sample.recipe),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, error)) {
      return written;
    }
    ++written;
  }
  return written;
}

}  // namespace mirthly::shell
