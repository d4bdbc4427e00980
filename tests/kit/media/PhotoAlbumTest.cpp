// Saving pictures into the album folder, and reading them back through the asset library.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "TestPictures.h"
#include "kit/codec/ImageFormat.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/RunLoop.h"
#include "kit/media/AssetsLibrary.h"
#include "kit/media/ImageData.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/testing/TestHome.h"

namespace {

// Filled in by the save completion; `done` is what the wait loop watches, since `error` alone
// cannot tell "no error yet" from "succeeded".
struct SaveResult {
  bool done = false;
  std::filesystem::path path;
  std::optional<std::string> error;
};

class PhotoAlbumTest : public ::testing::Test {
 protected:
  // Each test saves into its own home folder, and TearDown clears the shared album's folder so no
  // later test writes there.
  void SetUp() override {
    album_ = home_.path() / "Pictures" / "Mirthly";
    kit::PhotoAlbum::shared().setFolder(album_);
  }
  void TearDown() override { kit::PhotoAlbum::shared().setFolder({}); }

  // The lambda keeps a reference to `result`, so the SaveResult must outlive the save; each test
  // keeps it until wait() has returned. The completion is also required to run on the main thread.
  kit::PhotoAlbum::Completion recordInto(SaveResult& result) {
    return [&result](const std::filesystem::path& path, const std::optional<std::string>& error) {
      EXPECT_TRUE(kit::RunLoop::isMainThread());
      result = {true, path, error};
    };
  }
  // The completion is delivered through the main run loop, so the loop has to be run here or
  // `done` never turns true.
  void wait(const SaveResult& result) {
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return result.done; }, 10));
  }

  kit::testing::TestHome home_;
  std::filesystem::path album_;
};

// GIF data is written byte for byte, into the album folder, under an upper-case ".GIF" extension.
TEST_F(PhotoAlbumTest, GifBytesAreSavedUnchanged) {
  const std::string gif = mediatest::makeSolidGif(16, 6);
  SaveResult result;
  kit::PhotoAlbum::shared().writeImageData(gif, recordInto(result));
  wait(result);
  ASSERT_FALSE(result.error) << *result.error;
  EXPECT_EQ(result.path.parent_path(), album_);
  EXPECT_EQ(result.path.extension(), ".GIF");
  EXPECT_EQ(kit::files::readBytes(result.path), gif);
}

TEST_F(PhotoAlbumTest, StillImagesAreEncodedByTheirTransparency) {
  // A freshly created cairo image surface is cleared to fully transparent pixels, which is what
  // pushes this case toward PNG.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 6, 4);
  kit::ImagePtr translucent = kit::Image::fromSurface(surface);  // all transparent
  cairo_surface_destroy(surface);
  const struct {
    kit::ImagePtr image;
    kit::ImageFormat format;
  } cases[] = {{mediatest::makePatternImage(30, 20), kit::ImageFormat::JPEG},
               {translucent, kit::ImageFormat::PNG}};
  // The opaque pattern must come out as JPEG and the transparent image as PNG; decoding the saved
  // bytes must give back the original size.
  for (const auto& c : cases) {
    SaveResult result;
    kit::PhotoAlbum::shared().saveImage(c.image, recordInto(result));
    wait(result);
    ASSERT_FALSE(result.error) << *result.error;
    const auto bytes = kit::files::readBytes(result.path);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(kit::sniffImageFormat(*bytes), c.format);
    kit::ImagePtr back = kit::imageWithData(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->size(), c.image->size());
  }
}

// Neither a null image nor bytes that are not a picture may create the album folder. When a plain
// file sits at the album's path, the save fails and the file keeps its contents.
TEST_F(PhotoAlbumTest, FailuresAreReportedAndLeaveNothingBehind) {
  SaveResult missing, notPicture, blocked;
  kit::PhotoAlbum::shared().saveImage(nullptr, recordInto(missing));
  kit::PhotoAlbum::shared().writeImageData(mediatest::nonImageBody(), recordInto(notPicture));
  wait(missing);
  wait(notPicture);
  EXPECT_TRUE(missing.error);
  EXPECT_TRUE(notPicture.error);
  EXPECT_FALSE(kit::files::exists(album_));

  // A file where the album folder should be.
  ASSERT_TRUE(kit::files::createDirectories(album_.parent_path()));
  ASSERT_TRUE(kit::files::writeAtomically(album_, "not a folder"));
  kit::PhotoAlbum::shared().writeImageData(mediatest::makeSolidGif(4, 2), recordInto(blocked));
  wait(blocked);
  EXPECT_TRUE(blocked.error);
  EXPECT_EQ(kit::files::readBytes(album_), "not a folder");
}

// Eight saves run at once, each GIF a different width (4 to 11) so every source's bytes differ.
// Eight distinct paths, each holding its own source, show that no save took another's name or
// content.
TEST_F(PhotoAlbumTest, SavesAtTheSameTimeNeverOverwriteEachOther) {
  std::vector<SaveResult> results(8);
  std::vector<std::string> sources;
  for (size_t i = 0; i < results.size(); ++i) {
    sources.push_back(mediatest::makeSolidGif(4 + static_cast<int>(i), 2));
    kit::PhotoAlbum::shared().writeImageData(sources.back(), recordInto(results[i]));
  }
  for (const SaveResult& r : results) wait(r);
  std::set<std::filesystem::path> paths;
  for (size_t i = 0; i < results.size(); ++i) {
    ASSERT_FALSE(results[i].error);
    paths.insert(results[i].path);
    EXPECT_EQ(kit::files::readBytes(results[i].path), sources[i]);
  }
  EXPECT_EQ(paths.size(), results.size());
}

// The sweep at launch: the hidden copies of saves whose process has ended (or is this one, in
// an earlier run of the same id) go; those of a process still running, the album's pictures,
// names that only look alike, folders and links stay.
TEST_F(PhotoAlbumTest, TheSweepRemovesOnlyTheCopiesOfSavesNoLongerUnderWay) {
  namespace fs = std::filesystem;
  // The child exits at once and is reaped, so its pid names a process that has ended; the parent's
  // pid names one still running.
  const pid_t ended = ::fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  const std::string gone = std::to_string(ended);
  const std::string running = std::to_string(::getppid());
  const std::string self = std::to_string(::getpid());
  // Removed: ".saving-<pid>-<n>" and "..saving-<pid>-<n>.<six letters and digits>" for an ended
  // process or this one.
  const std::vector<std::string> leftovers = {
      ".saving-" + gone + "-3", "..saving-" + gone + "-4.x9Y8z7", ".saving-" + self + "-1",
      "..saving-" + self + "-2.AbCdEf"};
  // Kept: no pid, a non-numeric pid, pid 0, an empty counter, suffixes "abc" and "abc-ef", no
  // leading dot, and files unrelated to saving.
  const std::vector<std::string> kept = {"IMG_0001.JPG",
                                         ".saving-" + running + "-1",
                                         "..saving-" + running + "-2.q1W2e3",
                                         ".saving-1",
                                         ".saving-x-1",
                                         ".saving-0-1",
                                         ".saving-" + gone + "-",
                                         "..saving-" + gone + "-5.abc",
                                         "..saving-" + gone + "-5.abc-ef",
                                         "saving-" + gone + "-6",
                                         ".DS_Store"};
  fs::create_directories(album_);
  for (const auto& list : {leftovers, kept}) {
    for (const std::string& name : list) std::ofstream(album_ / name) << "x";
  }
  // A folder and a link whose names match the pattern must both survive; the link's target outside
  // the album must too.
  fs::create_directories(album_ / (".saving-" + gone + "-7"));
  const fs::path target = home_.path() / "elsewhere";
  std::ofstream(target) << "not the album's";
  fs::create_symlink(target, album_ / (".saving-" + gone + "-8"));

  // The returned count is exactly the four leftovers, and a second sweep finds nothing left to
  // remove.
  EXPECT_EQ(kit::PhotoAlbum::shared().removeLeftovers(album_), leftovers.size());
  for (const std::string& name : leftovers) EXPECT_FALSE(fs::exists(album_ / name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(album_ / name)) << name;
  EXPECT_TRUE(fs::is_directory(album_ / (".saving-" + gone + "-7")));
  EXPECT_TRUE(fs::is_symlink(album_ / (".saving-" + gone + "-8")));
  EXPECT_TRUE(fs::exists(target));
  EXPECT_EQ(kit::PhotoAlbum::shared().removeLeftovers(album_), 0u);
}

// Only three of the five files are pictures: the text file is not, and the hidden ".saving-1" copy
// is left out even though it holds GIF data.
TEST_F(PhotoAlbumTest, AssetsListTheAlbumsPicturesWithLibraryAddresses) {
  ASSERT_TRUE(kit::files::createDirectories(album_));
  const std::string gif = mediatest::makeSolidGif(8, 3);
  const std::string png = *kit::PNGRepresentation(mediatest::makePatternImage(12, 10));
  const std::string jpeg = *kit::JPEGRepresentation(mediatest::makePatternImage(20, 16), 0.9);
  // Names and extensions that lie: the content decides the kind.
  ASSERT_TRUE(kit::files::writeAtomically(album_ / "a.jpg", gif));
  ASSERT_TRUE(kit::files::writeAtomically(album_ / "b", png));
  ASSERT_TRUE(kit::files::writeAtomically(album_ / "c.JPG", jpeg));
  ASSERT_TRUE(kit::files::writeAtomically(album_ / "notes.txt", "no picture"));
  ASSERT_TRUE(kit::files::writeAtomically(album_ / ".saving-1", gif));
  // Ages of 3, 2 and 1 hours fix the expected order as c.JPG, a.jpg, b: oldest first.
  const auto base = std::filesystem::file_time_type::clock::now();
  std::filesystem::last_write_time(album_ / "c.JPG", base - std::chrono::hours(3));
  std::filesystem::last_write_time(album_ / "a.jpg", base - std::chrono::hours(2));
  std::filesystem::last_write_time(album_ / "b", base - std::chrono::hours(1));

  kit::AssetsLibrary library;
  const std::vector<kit::Asset> assets = library.assets();
  ASSERT_EQ(assets.size(), 3u);
  const struct {
    std::string file, ext;
    size_t bytes;
    kit::Size size;
  } expected[] = {{"c.JPG", "JPG", jpeg.size(), {20, 16}},
                  {"a.jpg", "GIF", gif.size(), {8, 8}},
                  {"b", "PNG", png.size(), {12, 10}}};
  for (size_t i = 0; i < 3; ++i) {
    const kit::Asset& asset = assets[i];
    EXPECT_EQ(asset.path.filename(), expected[i].file);
    EXPECT_EQ(asset.url(), "assets-library://asset/asset." + expected[i].ext +
                               "?id=" + asset.identifier + "&ext=" + expected[i].ext);
    EXPECT_EQ(asset.size(), expected[i].bytes);
    ASSERT_TRUE(asset.fullResolutionImage()) << expected[i].file;
    EXPECT_EQ(asset.fullResolutionImage()->size(), expected[i].size);
  }
  EXPECT_EQ(assets[1].bytes(), gif);

  // Found again by address, later, on the main loop; identifiers stay put.
  std::optional<kit::Asset> found;
  bool answered = false;
  library.assetForURL(assets[2].url(), [&](const std::optional<kit::Asset>& asset) {
    found = asset;
    answered = true;
  });
  // The lookup answers later on the main loop, never inside the call itself.
  EXPECT_FALSE(answered);
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return answered; }, 5));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, assets[2].path);

  // A picture removed after listing reads as missing, not as an error.
  ASSERT_TRUE(kit::files::remove(album_ / "b"));
  EXPECT_FALSE(assets[2].bytes());
  EXPECT_FALSE(assets[2].fullResolutionImage());
  EXPECT_FALSE(library.assetForURLNow(assets[2].url()));
}

TEST_F(PhotoAlbumTest, AnAddressFindsWhatAFreshListingFindsWhileTheAlbumChanges) {
  ASSERT_TRUE(kit::files::createDirectories(album_));
  const std::string gif = mediatest::makeSolidGif(8, 3);
  const std::string jpeg = *kit::JPEGRepresentation(mediatest::makePatternImage(20, 16), 0.9);
  ASSERT_TRUE(kit::files::writeAtomically(album_ / "a.jpg", jpeg));
  ASSERT_TRUE(kit::files::writeAtomically(album_ / "b.gif", gif));
  // Every address says JPG even for "b.gif", so a lookup has to go by the name-derived identifier
  // alone and ignore the extension.
  const auto addressOf = [](const std::string& name) {
    return "assets-library://asset/asset.JPG?id=" +
           kit::AssetsLibrary::identifierForFileName(name) + "&ext=JPG";
  };
  kit::AssetsLibrary library;
  // Looked up first with what earlier listings left, then compared with a new listing.
  const auto expectAsListed = [&](const std::string& name, bool present) {
    const std::optional<kit::Asset> found = library.assetForURLNow(addressOf(name));
    std::optional<kit::Asset> listed;
    for (const kit::Asset& asset : library.assets()) {
      if (asset.path.filename() == name) listed = asset;
    }
    ASSERT_EQ(found.has_value(), present) << name;
    ASSERT_EQ(listed.has_value(), present) << name;
    if (!present) return;
    EXPECT_EQ(found->identifier, listed->identifier) << name;
    EXPECT_EQ(found->path, listed->path) << name;
    EXPECT_EQ(found->format, listed->format) << name;
  };
  expectAsListed("a.jpg", true);  // before any listing
  expectAsListed("a.jpg", true);
  expectAsListed("b.gif", true);
  // Another kind of picture under the same name.
  ASSERT_TRUE(kit::files::writeAtomically(album_ / "a.jpg", gif));
  expectAsListed("a.jpg", true);
  EXPECT_EQ(library.assetForURLNow(addressOf("a.jpg"))->format, kit::ImageFormat::GIF);
  // No picture any more, renamed, removed, a folder in its place.
  ASSERT_TRUE(kit::files::writeAtomically(album_ / "a.jpg", "no picture"));
  expectAsListed("a.jpg", false);
  // The identifier is derived from the file name, so after the rename the old name's address
  // misses and the new one hits.
  std::filesystem::rename(album_ / "b.gif", album_ / "c.gif");
  expectAsListed("b.gif", false);
  expectAsListed("c.gif", true);
  ASSERT_TRUE(kit::files::remove(album_ / "c.gif"));
  expectAsListed("c.gif", false);
  ASSERT_TRUE(kit::files::createDirectories(album_ / "c.gif"));
  expectAsListed("c.gif", false);
}

// The id may sit anywhere in the query. An empty id, no query, or a scheme other than
// assets-library all give no identifier.
TEST(AssetsLibraryAddresses, IdentifierIsReadFromTheQuery) {
  const struct {
    const char* url;
    std::optional<std::string> id;
  } cases[] = {
      {"assets-library://asset/asset.JPG?id=ABC-123&ext=JPG", "ABC-123"},
      {"assets-library://asset/asset.GIF?ext=GIF&id=X", "X"},
      {"assets-library://asset/asset.JPG?id=&ext=JPG", std::nullopt},
      {"assets-library://asset/asset.JPG", std::nullopt},
      {"file:///tmp/asset.JPG?id=ABC&ext=JPG", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(kit::AssetsLibrary::identifierFromURL(c.url), c.id) << c.url;
  // Identifiers are 36 characters long, the same for the same name and different for different
  // names.
  const std::string id = kit::AssetsLibrary::identifierForFileName("IMG_0001.JPG");
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(id, kit::AssetsLibrary::identifierForFileName("IMG_0001.JPG"));
  EXPECT_NE(id, kit::AssetsLibrary::identifierForFileName("IMG_0002.JPG"));
}

}  // namespace
