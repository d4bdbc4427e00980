// What each screen hands the sharing service per target: texts, titles, cuts and media kinds.

#include <gtest/gtest.h>

#include <utility>

#include "common/ShareContentTable.h"
#include "kit/foundation/Strings.h"

namespace mirthly {
namespace {

using Opt = std::optional<std::string>;
// Short name for an absent field, so the table rows stay on one line.
constexpr auto kNone = std::nullopt;

// Concatenates n copies of unit; n = 0 gives an empty string.
std::string repeat(const std::string& unit, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += unit;
  return s;
}

// One line per field so a mismatch names the field.
std::string show(const std::optional<kit::ShareContent>& c) {
  // A target that shares nothing prints differently from any content, so comparing strings also
  // tells no content apart from empty content.
  if (!c) return "(no content)";
  // A set-but-empty field prints as '' and an unset one as none, so the two never compare equal.
  auto f = [](const Opt& v) { return v ? "'" + *v + "'" : std::string("none"); };
  return "text " + f(c->text) + "\ntitle " + f(c->title) + "\ndesc " + f(c->description) +
         "\ndefault " + f(c->defaultText) + "\nurl " + f(c->url) + "\nkind " +
         (c->mediaKind == kit::ShareMediaKind::Video ? "video" : "page");
}

// Builds the expected content and prints it through show, so one string comparison covers all six
// fields; `video` picks Video over LinkPage, and defaultText stays unset unless given.
std::string expect(Opt text, Opt title, Opt desc, bool video, Opt url, Opt defaultText = kNone) {
  kit::ShareContent c;
  c.text = std::move(text);
  c.title = std::move(title);
  c.description = std::move(desc);
  c.url = std::move(url);
  c.defaultText = std::move(defaultText);
  c.mediaKind = video ? kit::ShareMediaKind::Video : kit::ShareMediaKind::LinkPage;
  return show(c);
}

TEST(ShareContentTableTest, CutTable) {
  // Four UTF-8 bytes.
  const std::string emoji = "😀";  // two UTF-16 units
  struct Case {
    const char* name;
    std::string text;
    size_t limit;
    size_t units;  // UTF-16 length after the cut
  };
  // The rule these rows show: text that fits the limit stays whole, and longer text keeps limit −
  // 1 UTF-16 units (41 a's with limit 40 keep 39, 1025 CJK characters with limit 1024 keep 1023).
  // Empty text stays empty.
  const Case cases[] = {
      {"512 stays whole", repeat("a", 512), 512, 512},
      {"513 keeps 511", repeat("a", 513), 512, 511},
      {"1025 keeps 1023", repeat("字", 1025), 1024, 1023},
      {"136 keeps 134", repeat("a", 136), 135, 134},
      {"31 keeps 29 (mixed QQ title)", repeat("a", 31), 30, 29},
      {"41 keeps 39 (article description)", repeat("a", 41), 40, 39},
      {"empty", "", 40, 0},
      // 40 emoji are 80 units; 39 units would end inside the twentieth pair, which is left out.
      {"emoji never broken", repeat(emoji, 40), 40, 38},
  };
  for (const Case& c : cases) {
    // Each cut must measure the expected UTF-16 length, still be valid UTF-8, and be a prefix of
    // its input, so the cut only drops characters from the end.
    const std::string out = ShareContentTable::cut(c.text, c.limit);
    EXPECT_EQ(kit::utf16Length(out), c.units) << c.name;
    EXPECT_TRUE(kit::isValidUtf8(out)) << c.name;
    EXPECT_TRUE(c.text.starts_with(out)) << c.name;
  }
  // 40 emoji at limit 40: the cut keeps 19 emoji, 38 units, because adding the 20th would pass the
  // allowed length.
  EXPECT_EQ(ShareContentTable::cut(repeat(emoji, 40), 40), repeat(emoji, 19));
}

TEST(ShareContentTableTest, ItemTableForFeedsVideoPageAndPhotoViewer) {
  // L is the item link, T the title, and TL the title with the link right after it with no
  // separator, which is the text expected at target index 2.
  const Opt L = "http://s.test/v/detail/5.html";
  const std::string T = "标题";
  const std::string TL = T + *L;
  struct Case {
    ShareItemKind kind;
    long index;
    std::string want;
  };
  // Rows run over target indexes 0–4. For a Video item only indexes 0 and 1 keep the video media
  // kind, and index 2 is always TL with the link-page kind. Pictures and jokes put the title as
  // text at 0 and 3 and as title only at 1 and 4, except that a picture at 2 has no title.
  const Case cases[] = {
      {ShareItemKind::Video, 0, expect(T, "分享一个没节操的视频", kNone, true, L)},
      {ShareItemKind::Video, 1, expect(T, T, kNone, true, L)},
      {ShareItemKind::Video, 2, expect(TL, T, kNone, false, L)},
      {ShareItemKind::Video, 3, expect(T, "分享一个没节操的视频", kNone, false, L)},
      {ShareItemKind::Video, 4, expect(T, T, kNone, false, L)},
      {ShareItemKind::Picture, 0, expect(T, "分享一张搞笑的图片", kNone, false, L)},
      {ShareItemKind::Picture, 1, expect(kNone, T, kNone, false, L)},
      {ShareItemKind::Picture, 2, expect(TL, kNone, kNone, false, L)},
      {ShareItemKind::Picture, 3, expect(T, "分享一张搞笑的图片", kNone, false, L)},
      {ShareItemKind::Picture, 4, expect(kNone, T, kNone, false, L)},
      {ShareItemKind::Joke, 0, expect(T, "分享一条好玩的段子", kNone, false, L)},
      {ShareItemKind::Joke, 3, expect(T, "分享一条好玩的段子", kNone, false, L)},
      {ShareItemKind::Joke, 4, expect(kNone, T, kNone, false, L)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(show(ShareContentTable::forItem(c.kind, c.index, T, L)), c.want)
        << "kind " << static_cast<int>(c.kind) << " index " << c.index;
  }
  // Index 5 (copy link) and any index outside 0–4 give no content at all.
  EXPECT_FALSE(ShareContentTable::forItem(ShareItemKind::Video, 5, T, L)) << "copy link";
  EXPECT_FALSE(ShareContentTable::forItem(ShareItemKind::Video, -1, T, L));

  // Each target cuts its own way; the Weibo text is the cut text directly followed by the link.
  const std::string longText = repeat("a", 2000);
  // UTF-16 length of the cut text expected at each target index for 2000 input characters.
  const size_t units[] = {511, 1023, 134, 39, 199};
  for (long i = 0; i < 5; ++i) {
    const auto c = ShareContentTable::forItem(ShareItemKind::Video, i, longText, L);
    // At index 2 the link is appended after the cut, so L's byte length is removed from the end
    // before measuring; the other indexes are measured whole.
    const std::string text = i == 2 ? c->text->substr(0, c->text->size() - L->size()) : *c->text;
    EXPECT_EQ(kit::utf16Length(text), units[i]) << "index " << i;
  }
  // With no link, index 2 carries only the title, with nothing appended.
  EXPECT_EQ(*ShareContentTable::forItem(ShareItemKind::Picture, 2, T, kNone)->text, T)
      << "no link: the text alone";
}

TEST(ShareContentTableTest, MixedRowTable) {
  const Opt L = "http://s.test/a/detail/9.html";
  const std::string T = "标题";
  const Opt D = "正文";
  const std::string TL = T + *L;
  struct Case {
    std::string propType;
    long index;
    Opt articleText;
    std::string want;
  };
  // propType strings choose the row. Only article rows use the article text D: as text at 0 and 3,
  // and as description at 4. Video rows differ from forItem at indexes 1 and 4, where the text is
  // absent. An unlisted propType gives title-only content at every index shown.
  const Case cases[] = {
      {"视频", 0, kNone, expect(T, "分享一个没节操的视频", kNone, true, L)},
      {"视频", 1, kNone, expect(kNone, T, kNone, true, L)},
      {"视频", 2, kNone, expect(TL, kNone, kNone, false, L)},
      {"视频", 3, kNone, expect(T, "分享一个没节操的视频", kNone, false, L)},
      {"视频", 4, kNone, expect(kNone, T, kNone, false, L)},
      {"图片", 0, kNone, expect(T, "分享一张搞笑的图片", kNone, false, L)},
      {"段子", 3, kNone, expect(T, "分享一条好玩的段子", kNone, false, L)},
      {"文章", 0, D, expect(D, T, kNone, false, L)},
      {"文章", 1, D, expect(kNone, T, kNone, false, L)},
      {"文章", 3, D, expect(D, T, kNone, false, L)},
      {"文章", 4, D, expect(kNone, T, D, false, L)},
      {"其他", 0, kNone, expect(kNone, T, kNone, false, L)},
      {"其他", 3, kNone, expect(kNone, T, kNone, false, L)},
      {"其他", 4, kNone, expect(kNone, T, kNone, false, L)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(show(ShareContentTable::forMixedRow(c.propType, c.index, T, c.articleText, L)),
              c.want)
        << c.propType << " index " << c.index;
  }
  // The mixed lists' own limits: QQ 30 for the title, 40 for the article text, 600 for QZone.
  const auto qq = ShareContentTable::forMixedRow("文章", 3, repeat("a", 31), repeat("b", 41), L);
  EXPECT_EQ(kit::utf16Length(*qq->title), 29u);
  EXPECT_EQ(kit::utf16Length(*qq->text), 39u);
  // 601 characters in the description at index 4 come back as 599.
  const auto zone = ShareContentTable::forMixedRow("文章", 4, "t", repeat("b", 601), L);
  EXPECT_EQ(kit::utf16Length(*zone->description), 599u);
}

TEST(ShareContentTableTest, DetailTable) {
  const Opt L = "http://s.test/i/detail/1.html";
  const std::string T = "标题";
  const Opt D = "正文";
  const std::string TL = T + *L;
  struct Case {
    ShareItemKind kind;
    long index;
    std::string want;
  };
  // On detail screens an article carries D as text at 0 and 3 and as description at 4. A video at
  // index 3 keeps the video media kind, unlike the feed table where index 3 is a page. The picture
  // row at index 3 has its own fixed title.
  const Case cases[] = {
      {ShareItemKind::Article, 0, expect(D, T, kNone, false, L)},
      {ShareItemKind::Article, 1, expect(kNone, T, kNone, false, L)},
      {ShareItemKind::Article, 2, expect(TL, kNone, kNone, false, L)},
      {ShareItemKind::Article, 3, expect(D, T, kNone, false, L)},
      {ShareItemKind::Article, 4, expect(kNone, T, D, false, L)},
      {ShareItemKind::Video, 0, expect(T, "分享一个没节操的视频", kNone, true, L)},
      {ShareItemKind::Video, 3, expect(T, "分享一个没节操的视频", kNone, true, L)},
      {ShareItemKind::Picture, 3, expect(T, "分享一张搞笑的图片给你", kNone, false, L)},
      {ShareItemKind::Joke, 0, expect(T, "分享一条好玩的段子", kNone, false, L)},
      {ShareItemKind::Joke, 4, expect(kNone, T, kNone, false, L)},
  };
  for (const Case& c : cases) {
    // Article text is passed only for articles; every other kind gets none.
    EXPECT_EQ(show(ShareContentTable::forDetail(c.kind, c.index, T,
                                                c.kind == ShareItemKind::Article ? D : kNone, L)),
              c.want)
        << "kind " << static_cast<int>(c.kind) << " index " << c.index;
  }
  // A 40-character title and 50-character text give 29 and 39 units, so the limits here match the
  // mixed-list case above.
  const auto qq =
      ShareContentTable::forDetail(ShareItemKind::Article, 3, repeat("a", 40), repeat("b", 50), L);
  EXPECT_EQ(kit::utf16Length(*qq->title), 29u);
  EXPECT_EQ(kit::utf16Length(*qq->text), 39u);
}

TEST(ShareContentTableTest, InvitationTable) {
  const Opt title = "邀请";
  const Opt content = "一起来";
  const Opt url = "http://web.test/invite";
  const std::string cu = *content + *url;
  // Every invitation target keeps content as defaultText and url as url. The description is the
  // title at indexes 0 and 3 and the content at 1 and 4, and index 2's text is the content with
  // the url appended.
  const std::string want[] = {
      expect(content, title, title, false, url, content),
      expect(content, title, content, false, url, content),
      expect(cu, title, title, false, url, content),
      expect(content, title, title, false, url, content),
      expect(content, title, content, false, url, content),
  };
  for (long i = 0; i < 5; ++i) {
    EXPECT_EQ(show(ShareContentTable::forInvitation(i, title, content, url)), want[i]) << i;
  }
  // As with items, index 5 yields no content.
  EXPECT_FALSE(ShareContentTable::forInvitation(5, title, content, url));
}

}  // namespace
}  // namespace mirthly
