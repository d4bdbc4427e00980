/*
 * Lists the album folder and keeps the regular, non-hidden files whose first bytes sniff as an
 * image, sorted by modification time and then by name. Each listing replaces a process-wide,
 * mutex-guarded map from identifier to file name for that folder. A lookup by address tries that
 * map first and checks the one named file. It lists the whole album only when the name is unknown
 * or the file is no longer a picture.
 */
#include "kit/media/AssetsLibrary.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <mutex>
#include <system_error>

#include "kit/foundation/Dispatch.h"
#include "kit/foundation/Strings.h"
#include "kit/media/Digest.h"
#include "kit/media/PhotoAlbum.h"

namespace kit {

namespace {

constexpr std::string_view kScheme = "assets-library://asset/";

// The first bytes of a file, enough to recognise a picture.
std::string readSignature(const std::filesystem::path& path) {
  // Reads at most 8 bytes; a shorter file gives fewer, and a file that cannot be opened gives an
  // empty string.
  std::string head(8, '\0');
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return {};
  const size_t n = std::fread(head.data(), 1, head.size(), file);
  std::fclose(file);
  head.resize(n);
  return head;
}

// The file names of the folder listed last, by identifier: an identifier is a digest of its file's
// name, so without them a lookup by address would list and sniff the whole album each time.
struct KnownNames {
  std::mutex mutex;
  // The folder the names belong to; a lookup in any other folder ignores them.
  std::filesystem::path folder;
  std::map<std::string, std::string> byIdentifier;
};
KnownNames& knownNames() {
  static KnownNames known;
  return known;
}

std::optional<std::string> knownName(const std::filesystem::path& folder, const std::string& id) {
  KnownNames& known = knownNames();
  std::lock_guard lock(known.mutex);
  if (known.folder != folder) return std::nullopt;
  auto it = known.byIdentifier.find(id);
  if (it == known.byIdentifier.end()) return std::nullopt;
  return it->second;
}

// The asset a listing would give for the file `name` of `folder`; nullopt when that is no
// picture (any longer).
std::optional<Asset> assetNamed(const std::filesystem::path& folder, const std::string& name,
                                const std::string& identifier) {
  const std::filesystem::path path = folder / name;
  std::error_code error;
  // The error_code overload makes a missing file read as false instead of throwing.
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  const ImageFormat format = sniffImageFormat(readSignature(path));
  if (format == ImageFormat::Unknown) return std::nullopt;
  return Asset{identifier, path, format};
}

}  // namespace

std::filesystem::path AssetsLibrary::folder() const {
  // An empty folder_ falls back to the shared album's folder, asked again on each call.
  return folder_.empty() ? PhotoAlbum::shared().folder() : folder_;
}

std::vector<Asset> AssetsLibrary::assets() const {
  struct Entry {
    std::filesystem::file_time_type time;
    Asset asset;
  };
  std::vector<Entry> entries;
  std::error_code ec;
  const std::filesystem::path listed = folder();
  // With the error_code overload, a folder that cannot be read yields an empty listing.
  for (const auto& item : std::filesystem::directory_iterator(listed, ec)) {
    const std::string name = item.path().filename().string();
    if (name.empty() || name[0] == '.') continue;  // hidden files, saves in progress
    std::error_code fileError;
    if (!item.is_regular_file(fileError)) continue;
    const ImageFormat format = sniffImageFormat(readSignature(item.path()));
    if (format == ImageFormat::Unknown) continue;
    // On error this gives the minimum time, so such a file sorts first.
    const auto time = item.last_write_time(fileError);
    entries.push_back({time, Asset{identifierForFileName(name), item.path(), format}});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.time != b.time) return a.time < b.time;
    // Equal times are ordered by file name, so the listing order is stable.
    return a.asset.path.filename() < b.asset.path.filename();
  });
  std::map<std::string, std::string> names;
  // emplace keeps the first name for an identifier that repeats, which is the oldest in the sorted
  // order.
  for (const Entry& e : entries) names.emplace(e.asset.identifier, e.asset.path.filename());
  {
    KnownNames& known = knownNames();
    std::lock_guard lock(known.mutex);
    // The whole map is replaced, so names from an earlier folder or listing are dropped.
    known.folder = listed;
    known.byIdentifier = std::move(names);
  }
  std::vector<Asset> result;
  result.reserve(entries.size());
  for (Entry& e : entries) result.push_back(std::move(e.asset));
  return result;
}

std::optional<Asset> AssetsLibrary::assetForURLNow(std::string_view url) const {
  const std::optional<std::string> id = identifierFromURL(url);
  if (!id) return std::nullopt;
  const std::filesystem::path listed = folder();
  if (const auto name = knownName(listed, *id)) {
    // assetNamed checks the file again, so a file deleted or replaced by a non-picture falls
    // through to the listing below.
    if (auto asset = assetNamed(listed, *name, *id)) return asset;
  }
  // Not listed yet, or gone or renamed since: the listing decides.
  for (Asset& asset : assets()) {
    if (asset.identifier == *id) return std::move(asset);
  }
  return std::nullopt;
}

void AssetsLibrary::assetForURL(
    const std::string& url, std::function<void(const std::optional<Asset>& asset)> result) const {
  std::optional<Asset> asset = assetForURLNow(url);
  // The lookup runs on the calling thread; only the answer is posted to the main loop.
  dispatch::main().async([asset = std::move(asset), result = std::move(result)] { result(asset); });
}

std::optional<std::string> AssetsLibrary::identifierFromURL(std::string_view url) {
  if (!hasPrefix(url, kScheme)) return std::nullopt;
  const size_t query = url.find('?');
  if (query == std::string_view::npos) return std::nullopt;
  for (const std::string& pair : split(url.substr(query + 1), "&")) {
    if (hasPrefix(pair, "id=") && pair.size() > 3) return pair.substr(3);
  }
  return std::nullopt;
}

std::string AssetsLibrary::identifierForFileName(const std::string& fileName) {
  // Shaped like the library's own identifiers: 8-4-4-4-12 upper-case hex digits.
  std::string hex = sha256Hex(fileName).substr(0, 32);
  std::transform(hex.begin(), hex.end(), hex.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
         hex.substr(16, 4) + "-" + hex.substr(20, 12);
}

}  // namespace kit
