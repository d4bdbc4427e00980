#include "kit/foundation/PropertyList.h"

#include <gtest/gtest.h>

#include "kit/foundation/FileManager.h"
#include "kit/testing/TestHome.h"

namespace kit {
namespace {

const Json kSample = {
    {"text", "你好 <&> \"quoted\""},
    {"negative", -5},
    {"big", 5000000000LL},
    {"real", 0.1},
    {"whole real", 2.0},
    {"yes", true},
    {"no", false},
    {"list", Json::array({1, "x", Json::object({{"k", 2.5}})})},
    {"empty", Json::object()},
    {"none", Json::array()},
    {"bytes", Json::binary({0, 200, 10})},
};

TEST(PropertyListTest, RoundTripKeepsValuesAndTypes) {
  const auto xml = plist::toXml(kSample);
  ASSERT_TRUE(xml);
  EXPECT_NE(xml->find("<integer>-5</integer>"), std::string::npos);
  const auto back = plist::fromXml(*xml);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, kSample);
  EXPECT_TRUE(back->at("negative").is_number_integer());
  EXPECT_TRUE(back->at("whole real").is_number_float());
  EXPECT_TRUE(back->at("yes").is_boolean());
}

TEST(PropertyListTest, NestedNullWritesNothingAndKeepsThePreviousFile) {
  testing::TestHome home;
  const auto file = home.path() / "list.txt";
  const Json list = Json::array({Json::object({{"id", 1}, {"tags", Json::array({1})}})});
  ASSERT_TRUE(plist::writeToFile(list, file));
  const auto before = files::readBytes(file);

  Json withNull = list;
  withNull[0]["tags"].push_back(nullptr);
  EXPECT_EQ(plist::toXml(withNull), std::nullopt);
  EXPECT_FALSE(plist::writeToFile(withNull, file));
  EXPECT_FALSE(plist::writeToFile(Json::object({{"a", nullptr}}), file));
  // Text with NUL would be cut short: refused the same way.
  EXPECT_FALSE(plist::writeToFile(Json::array({std::string("a\0b", 3)}), file));
  EXPECT_EQ(files::readBytes(file), before);
  EXPECT_EQ(plist::readFromFile(file), list);

  // Only arrays and dictionaries make a file.
  EXPECT_FALSE(plist::writeToFile(Json("text"), home.path() / "scalar.txt"));
  EXPECT_FALSE(files::exists(home.path() / "scalar.txt"));
  // No temporary file is left behind by the refused writes.
  for (const auto& path : files::subpaths(home.path())) {
    EXPECT_NE(path.filename().string().front(), '.') << path;
  }
}

TEST(PropertyListTest, MalformedInputReadsAsNothing) {
  for (const char* bad : {"", "not a plist", "<plist><dict><key>a</key></plist>",
                          "<?xml version=\"1.0\"?><plist><array><string>x</array></plist>",
                          "bplist00\xff\xff"}) {
    EXPECT_EQ(plist::fromXml(bad), std::nullopt) << bad;
  }
  testing::TestHome home;
  EXPECT_EQ(plist::readFromFile(home.path() / "missing.plist"), std::nullopt);
}

}  // namespace
}  // namespace kit
