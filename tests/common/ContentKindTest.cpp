// The one table of content kinds: every screen reads its codes, letters, paths and keys here.

#include <gtest/gtest.h>

#include "common/ContentKind.h"

namespace mirthly {
namespace {

// Each code from "1" to "4" must lead through forType to the same object that of() returns for its
// Id, so screens that compare kinds by address agree.
TEST(ContentKindTest, EachCodeNamesOneKind) {
  struct Case {
    const char* type;
    ContentKind::Id id;
    char letter;
    const char* path;
    const char* recordKey;
    const char* idKey;
    const char* timeKey;
    const char* textKey;
    const char* thumbnailKey;
    const char* shareCountKey;
  };
  const Case cases[] = {
      {"1", ContentKind::Picture, 'i', "/Image/Detail", "Image", "Img_ID", "Img_PubTime",
       "Img_Content", "Img_Url", "Img_ShareCount"},
      {"2", ContentKind::Joke, 'p', "/Paragraph/Detail", "Paragraph", "Para_ID", "Para_PubTime",
       "Para_Content", "", "Para_ShareCount"},
      {"3", ContentKind::Video, 'v', "/Video/Detail", "Video", "Vide_ID", "Vide_CreateTime",
       "Vide_Title", "Vide_Img", "Vide_ShareCount"},
      {"4", ContentKind::Article, 'a', "/Article/Detail", "Article", "Arti_ID", "Arti_CreateTime",
       "Arti_Title", "Arti_Img", "Arti_ShareCount"},
  };
  for (const Case& c : cases) {
    const ContentKind* kind = ContentKind::forType(c.type);
    ASSERT_TRUE(kind) << c.type;
    EXPECT_EQ(kind, &ContentKind::of(c.id)) << c.type;
    EXPECT_EQ(kind->type, c.type);
    EXPECT_EQ(kind->shareLetter, c.letter) << c.type;
    EXPECT_EQ(kind->detailPath, c.path) << c.type;
    EXPECT_EQ(kind->recordKey, c.recordKey) << c.type;
    EXPECT_EQ(kind->idKey, c.idKey) << c.type;
    EXPECT_EQ(kind->timeKey, c.timeKey) << c.type;
    EXPECT_EQ(kind->textKey, c.textKey) << c.type;
    EXPECT_EQ(kind->thumbnailKey, c.thumbnailKey) << c.type;
    EXPECT_EQ(kind->shareCountKey, c.shareCountKey) << c.type;
    // Every count key is the record's prefix and the count's name.
    EXPECT_EQ(std::string(kind->upCountKey), std::string(kind->keyPrefix) + "UpCount");
    EXPECT_EQ(std::string(kind->downCountKey), std::string(kind->keyPrefix) + "DownCount");
    EXPECT_EQ(std::string(kind->commentCountKey), std::string(kind->keyPrefix) + "CommentCount");
  }
  // forType matches the code text exactly. The empty string, unknown numbers, padding on either
  // side, a leading zero and non-digit text all give null rather than a kind.
  for (const char* type : {"", "0", "5", "3 ", " 3", "03", "视频"}) {
    EXPECT_FALSE(ContentKind::forType(type)) << "'" << type << "' is no kind";
  }
}

}  // namespace
}  // namespace mirthly
