// The bundle's artwork: every name the app asks for renders from its SVG source at the screen's
// scale; the pictures opened by file name are drawn at build time.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestPictures.h"
#include "kit/codec/ImageFormat.h"
#include "kit/foundation/Bundle.h"
#include "kit/foundation/FileManager.h"
#include "kit/media/ImageData.h"
#include "kit/media/NamedImages.h"
#include "kit/ui/NamedImage.h"
#include "kit/ui/Screen.h"

namespace {

// Every image name the app's screens, cells and cards ask for.
const std::vector<std::string> kAppImageNames = {"picker_alert_sigh",
                                                 "37x-Checkmark",
                                                 "37x-Checkerror",
                                                 "img_splash_logo",
                                                 "enter",
                                                 "release",
                                                 "my",
                                                 "my2",
                                                 "placeholder",
                                                 "redbag",
                                                 "img",
                                                 "img2",
                                                 "btn",
                                                 "btn2",
                                                 "share-1",
                                                 "wechat",
                                                 "circle",
                                                 "sina",
                                                 "qq",
                                                 "space",
                                                 "copy",
                                                 "packets",
                                                 "close",
                                                 "close_2",
                                                 "tips",
                                                 "text",
                                                 "button",
                                                 "on",
                                                 "off",
                                                 "Mirthlylogo",
                                                 "return",
                                                 "about",
                                                 "clear",
                                                 "wechat-login",
                                                 "label",
                                                 "praise",
                                                 "praise-hover",
                                                 "tread",
                                                 "tread-hover",
                                                 "comment",
                                                 "comment-hover",
                                                 "share",
                                                 "share-hover",
                                                 "placeHolderImage",
                                                 "reading",
                                                 "gif",
                                                 "long-chart",
                                                 "play",
                                                 "browse",
                                                 "save",
                                                 "jokeslogo",
                                                 "more",
                                                 "title",
                                                 "uncomment",
                                                 "barrage-shut",
                                                 "barrage-open",
                                                 "share-money",
                                                 "back",
                                                 "share_1",
                                                 "share_2",
                                                 "reply",
                                                 "complaint",
                                                 "drop-down",
                                                 "report",
                                                 "append",
                                                 "delete",
                                                 "ad_splash",
                                                 "ad_banner"};

class NamedImagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts from the same bundle, screen, scale override and an empty cache, because
    // the cache outlives a single test and would otherwise hand one test the images another test
    // made at a different scale.
    mediatest::useBuildBundle();
    kit::Screen::main().reset();
    kit::setNamedImageScale(0);
    kit::clearNamedImageCache();
  }
  // Undoes the scale and override changes that tests such as the one on sizes make, so a test run
  // after it still finds images at scale 2.
  void TearDown() override {
    kit::Screen::main().reset();
    kit::setNamedImageScale(0);
    kit::clearNamedImageCache();
  }
};

// After SetUp the screen's scale is expected to be 2, so each name must come back as a scale-2
// image that keeps the name it was asked by and has a nonzero width in points.
TEST_F(NamedImagesTest, EveryAppImageRendersAtTheScreenScale) {
  for (const std::string& name : kAppImageNames) {
    kit::ImagePtr image = kit::imageNamed(name);
    ASSERT_TRUE(image) << name;
    EXPECT_EQ(image->scale(), 2) << name;
    EXPECT_EQ(image->name(), name);
    EXPECT_GT(image->size().width, 0) << name;
    // Something is drawn: at least one pixel is not transparent.
    bool drawn = false;
    // The `!drawn` test in both loop conditions stops the scan at the first nonzero pixel; for
    // "praise", 40 by 40 pixels at scale 2, a blank image would take all 1600 reads before
    // failing.
    for (int y = 0; y < image->pixelHeight() && !drawn; y += 1) {
      for (int x = 0; x < image->pixelWidth() && !drawn; x += 1) drawn = image->pixelAt(x, y) != 0;
    }
    EXPECT_TRUE(drawn) << name;
  }
}

// Sizes stay in points while pixels follow the scale: 20 points is 40 pixels at 2 and 60 at 3, and
// an override of 1 gives 20 even with the screen at 3.
TEST_F(NamedImagesTest, SizesAreInPointsAndTheCacheFollowsTheScale) {
  kit::ImagePtr praise = kit::imageNamed("praise");
  ASSERT_TRUE(praise);
  EXPECT_EQ(praise->size(), (kit::Size{20, 20}));
  EXPECT_EQ(praise->pixelWidth(), 40);
  // Comparing the two pointers checks that the cache hands back the same object, not just an equal
  // picture.
  EXPECT_EQ(kit::imageNamed("praise"), praise) << "a second call returns the cached image";

  kit::Screen::main().setScale(3);
  // After the screen's scale changes, the cache must not return the 40-pixel image it already
  // holds for this name.
  kit::ImagePtr sharper = kit::imageNamed("praise");
  ASSERT_TRUE(sharper);
  EXPECT_EQ(sharper->pixelWidth(), 60);
  EXPECT_EQ(sharper->size(), (kit::Size{20, 20}));

  // A nonzero override takes precedence over the screen's scale of 3 set just above.
  kit::setNamedImageScale(1);
  EXPECT_EQ(kit::imageNamed("praise")->pixelWidth(), 20);
}

// An extension in the name still finds the image and is kept in its name. The empty name, an
// unknown name and a name that climbs out of the folder with ".." must all give no image.
TEST_F(NamedImagesTest, NamesWithExtensionsAndUnknownNames) {
  kit::ImagePtr check = kit::imageNamed("37x-Checkmark.png");
  ASSERT_TRUE(check);
  EXPECT_EQ(check->size(), (kit::Size{37, 37}));
  EXPECT_EQ(check->name(), "37x-Checkmark.png");
  ASSERT_TRUE(kit::imageNamed("placeholder.jpg"));
  EXPECT_FALSE(kit::imageNamed("no-such-picture"));
  EXPECT_FALSE(kit::imageNamed(""));
  EXPECT_FALSE(kit::imageNamed("../images/praise"));
}

// Views reach images through a provider. An empty provider makes every lookup fail, and
// reinstalling it returns the very pointer that imageNamed cached.
TEST_F(NamedImagesTest, ViewsFindBundleImagesThroughTheUiSeam) {
  EXPECT_TRUE(kit::namedImage("praise")) << "installed at start-up";
  kit::setNamedImageProvider({});
  EXPECT_FALSE(kit::namedImage("praise"));
  kit::installNamedImageProvider();
  EXPECT_EQ(kit::namedImage("praise"), kit::imageNamed("praise"));
}

// Not a fixture test, so it selects the bundle itself. The format is sniffed from the file's
// bytes, not from its type; 74 pixels matches the 37-point checkmark at scale 2.
TEST(BundlePictures, PicturesOpenedByFileNameAreBuilt) {
  mediatest::useBuildBundle();
  const struct {
    const char* name;
    const char* type;
    kit::ImageFormat format;
    kit::Size pixels;
  } pictures[] = {
      {"jokeslogo", "jpg", kit::ImageFormat::JPEG, {160, 160}},
      {"placeholder", "jpg", kit::ImageFormat::JPEG, {750, 100}},
      {"Mirthlylogo", "png", kit::ImageFormat::PNG, {140, 140}},
      {"37x-Checkmark", "png", kit::ImageFormat::PNG, {74, 74}},
      {"37x-Checkerror", "png", kit::ImageFormat::PNG, {74, 74}},
  };
  for (const auto& p : pictures) {
    const auto path = kit::Bundle::main().pathForResource(p.name, p.type);
    ASSERT_TRUE(path) << p.name << "." << p.type;
    const auto bytes = kit::files::readBytes(*path);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(kit::sniffImageFormat(*bytes), p.format) << p.name;
    kit::ImagePtr image = kit::imageWithContentsOfFile(*path);
    ASSERT_TRUE(image) << p.name;
    EXPECT_EQ(image->pixelWidth(), p.pixels.width) << p.name;
    EXPECT_EQ(image->pixelHeight(), p.pixels.height) << p.name;
  }
}

}  // namespace
