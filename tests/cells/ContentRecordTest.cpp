// How rows read a record: texts, counts, flags, tags and addresses, for values that are there,
// missing, null or of another type than expected.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cells/ContentRecord.h"
#include "cells/TagRecord.h"
#include "kit/services/Configuration.h"

namespace mirthly {
namespace {

TEST(ContentRecordTest, ReadsEveryValueKindWithOneRuleForWhatIsMissing) {
  const kit::Record r = kit::makeRecord({{"s", "文字"},
                                         {"i", 12},
                                         {"f", 2.5},
                                         {"n", nullptr},
                                         {"t", true},
                                         {"z", false},
                                         {"a", {1, 2}},
                                         {"o", {{"k", 1}}},
                                         {"numeric", " 7abc"}});
  struct Case {
    const char* key;
    const char* text;
    const char* count;
    bool flag;
    double number;
  };
  // Each row sets one rule per reader. text keeps only strings. count gives strings as they are,
  // numbers in decimal, true as "1", and everything else as "0". number reads a leading number
  // from a string (" 7abc" gives 7) and counts true as 1. flag is true when number is non-zero.
  const Case cases[] = {
      {"s", "文字", "文字", false, 0},
      {"i", "12", "12", true, 12},
      {"f", "2.5", "2.5", true, 2.5},
      {"n", "", "0", false, 0},
      {"t", "", "1", true, 1},
      {"z", "", "0", false, 0},
      {"a", "", "0", false, 0},
      {"o", "", "0", false, 0},
      {"numeric", " 7abc", " 7abc", true, 7},
      {"missing", "", "0", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(ContentRecord::text(r, c.key), c.text);
    EXPECT_EQ(ContentRecord::count(r, c.key), c.count);
    EXPECT_EQ(ContentRecord::flag(r, c.key), c.flag);
    EXPECT_EQ(ContentRecord::number(r, c.key), c.number);
  }
  // A null record reads like a missing key.
  EXPECT_EQ(ContentRecord::count(nullptr, "i"), "0");
  // isShowAd as the string "0" is off.
  EXPECT_FALSE(ContentRecord::showsAd(kit::makeRecord({{"isShowAd", "0"}})));
  EXPECT_TRUE(ContentRecord::showsAd(kit::makeRecord({{"isShowAd", 1}})));
  // tagList accepts only an array, and an empty array still counts. A string or null does not.
  EXPECT_TRUE(ContentRecord::tagList(kit::makeRecord({{"propTagList", kit::Json::array()}})));
  EXPECT_FALSE(ContentRecord::tagList(kit::makeRecord({{"propTagList", "1,2"}})));
  EXPECT_FALSE(ContentRecord::tagList(kit::makeRecord({{"propTagList", nullptr}})));
}

TEST(ContentRecordTest, AddressesSizesAndTags) {
  // The host is set only for these lookups and reset afterwards so that later tests see the
  // default configuration.
  kit::Configuration::shared().set("image_host", "http://img.test");
  EXPECT_EQ(ContentRecord::imageAddress("/a.png"), "http://img.test/a.png");
  EXPECT_EQ(ContentRecord::avatarAddress("/a.png"), "http://img.test/a.png");
  EXPECT_EQ(ContentRecord::avatarAddress("https://x.test/a.png"), "https://x.test/a.png");
  EXPECT_EQ(ContentRecord::avatarAddress("httpish.png"), "httpish.png");  // begins with "http"
  kit::Configuration::shared().reset();

  EXPECT_TRUE(ContentRecord::isGifPath("/p/1.gif"));
  // Only the final extension decides.
  EXPECT_FALSE(ContentRecord::isGifPath("/p/1.gif.jpg"));

  EXPECT_EQ(TagRecord::tagId({{"Tag_ID", 8}, {"Tag_Key", "萌宠"}}), "8");
  EXPECT_EQ(TagRecord::tagKey({{"Tag_ID", 8}, {"Tag_Key", "萌宠"}}), "萌宠");
  // A missing key, or a tag that is not an object, yields an empty string.
  EXPECT_EQ(TagRecord::tagKey({{"Tag_ID", 8}}), "");
  EXPECT_EQ(TagRecord::tagId(kit::Json("x")), "");
}

}  // namespace
}  // namespace mirthly
