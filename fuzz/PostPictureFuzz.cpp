// The photo album as the posting screen's picker lists it, and each listed picture made ready
// for upload: one to three files of any name and bytes in the album folder. Only pictures are
// listed, each found again by its own library address; a prepared JPEG is a JPEG within the
// upload bound, a prepared GIF is the file's bytes unchanged, and a new file name never names an
// existing file.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "fuzz/FuzzHome.h"
#include "kit/codec/ImageFormat.h"
#include "kit/foundation/FileManager.h"
#include "kit/media/AssetsLibrary.h"
#include "post/PostPicture.h"

namespace {

// A file name from fuzz bytes that stays inside the folder.
std::string fileName(FuzzedDataProvider& in) {
  static const char* const kExtensions[] = {".JPG", ".PNG", ".GIF", ".jpeg", ".gif", ""};
  std::string name = in.ConsumeRandomLengthString(24);
  for (char& c : name) {
    if (c == '/' || c == '\0') c = '_';
  }
  if (name.empty() || name == "." || name == "..") name = "IMG_0001";
  return name + kExtensions[in.ConsumeIntegralInRange<size_t>(0, 5)];
}

// The upload bound: the real one, or for a picture of 128 x 128 or less any bound at all, so
// that the shrinking loop runs to its end without taking seconds per run.
std::uintmax_t uploadBound(FuzzedDataProvider& in, const std::string& bytes) {
  const auto header = kit::readImageHeader(bytes);
  const bool small = header && header->width <= 128 && header->height <= 128;
  const std::uintmax_t fuzzed = in.ConsumeIntegralInRange<std::uintmax_t>(0, 1 << 20);
  return small && in.ConsumeBool() ? fuzzed : mirthly::PostPicture::kMaxBytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path album = fuzzing::memoryFolder("fuzz-album");
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(album, ec)) {
    std::filesystem::remove_all(entry.path(), ec);
  }
  FuzzedDataProvider in(data, size);
  const int files = in.ConsumeIntegralInRange(1, 3);
  for (int i = 0; i < files; ++i) {
    const std::string name = fileName(in);
    const std::string bytes =
        i + 1 == files ? in.ConsumeRemainingBytesAsString() : in.ConsumeRandomLengthString(1 << 14);
    std::ofstream(album / name, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  const kit::AssetsLibrary library(album);
  for (const kit::Asset& asset : library.assets()) {
    const std::string url = asset.url();
    const std::optional<kit::Asset> found = library.assetForURLNow(url);
    if (!found || !(*found == asset)) __builtin_trap();
    if (kit::AssetsLibrary::identifierFromURL(url) != asset.identifier) __builtin_trap();
    const std::optional<std::string> original = asset.bytes();
    if (!original) continue;
    const std::uintmax_t bound = uploadBound(in, *original);
    const auto prepared = mirthly::PostPicture::prepare(asset, bound);
    if (prepared.outcome != mirthly::PostPicture::Outcome::Ready) continue;
    if (prepared.bytes.size() > bound) __builtin_trap();
    if (prepared.extension == "gif") {
      if (prepared.bytes != *original) __builtin_trap();
    } else if (kit::sniffImageFormat(prepared.bytes) != kit::ImageFormat::JPEG) {
      __builtin_trap();
    }
    const auto path =
        mirthly::PostPicture::uniquePath(album, asset.path.stem().string(), prepared.extension);
    if (kit::files::exists(path)) __builtin_trap();
  }
  return 0;
}
