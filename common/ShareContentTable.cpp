/*
 * Turns an item's text, title and link into the ShareContent of one share target, chosen by index
 * 0 to 4; other indexes give nullopt. Each builder applies its own cut limits and picks the media
 * kind. Videos get a video page at indexes 0 and 1 (and at 3 on the detail screen); everything
 * else is a link page. Index 2 always appends the link to the text.
 */
#include "common/ShareContentTable.h"

#include "kit/foundation/Strings.h"

namespace mirthly {

namespace {

using kit::ShareContent;
using kit::ShareMediaKind;

constexpr const char* kVideoTitle = "分享一个没节操的视频";
constexpr const char* kPictureTitle = "分享一张搞笑的图片";
constexpr const char* kJokeTitle = "分享一条好玩的段子";
// The detail screen's QQ title for pictures says to whom.
constexpr const char* kPictureTitleForQQ = "分享一张搞笑的图片给你";

// Fills only the text, title, media kind and url; the description stays at ShareContent's default
// unless a caller sets it.
ShareContent content(std::optional<std::string> text, std::optional<std::string> title,
                     ShareMediaKind kind, const std::optional<std::string>& link) {
  ShareContent c;
  c.text = std::move(text);
  c.title = std::move(title);
  c.mediaKind = kind;
  c.url = link;
  return c;
}

}  // namespace

std::optional<std::string> ShareContentTable::fixedTitle(ShareItemKind kind) {
  switch (kind) {
    case ShareItemKind::Video:
      return kVideoTitle;
    case ShareItemKind::Picture:
      return kPictureTitle;
    case ShareItemKind::Joke:
      return kJokeTitle;
    case ShareItemKind::Article:
      return std::nullopt;
  }
  // Reached only for a value outside the four named kinds.
  return std::nullopt;
}

std::string ShareContentTable::cut(std::string_view text, std::size_t limit) {
  // A limit of 0 keeps the text whole.
  if (limit == 0 || kit::utf16Length(text) <= limit) return std::string(text);
  return kit::utf16Prefix(text, limit - 1);
}

std::string ShareContentTable::withLink(std::string_view text,
                                        const std::optional<std::string>& link) {
  return std::string(text) + link.value_or("");
}

std::optional<ShareContent> ShareContentTable::forItem(ShareItemKind kind, long index,
                                                       std::string_view text,
                                                       const std::optional<std::string>& link) {
  const bool video = kind == ShareItemKind::Video;
  // Articles have no fixed title, so their text stands in for it: an article with text "abc" gets
  // the title "abc" at indexes 0 and 3.
  const std::string fixed = fixedTitle(kind).value_or(std::string(text));
  const ShareMediaKind rich = video ? ShareMediaKind::Video : ShareMediaKind::LinkPage;
  switch (index) {
    case 0:
      return content(cut(text, 512), fixed, rich, link);
    case 1: {
      const std::string t = cut(text, 1024);
      // At index 1 the cut text is the title; only a video also carries it as text.
      return content(video ? std::optional(t) : std::nullopt, t, rich, link);
    }
    case 2: {
      const std::string t = cut(text, 135);
      // Only videos keep the cut text as a title beside the linked text.
      return content(withLink(t, link), video ? std::optional(t) : std::nullopt,
                     ShareMediaKind::LinkPage, link);
    }
    case 3:
      return content(cut(text, 40), fixed, ShareMediaKind::LinkPage, link);
    case 4: {
      const std::string t = cut(text, 200);
      return content(video ? std::optional(t) : std::nullopt, t, ShareMediaKind::LinkPage, link);
    }
    default:
      return std::nullopt;
  }
}

std::optional<ShareContent> ShareContentTable::forMixedRow(
    std::string_view propType, long index, std::string_view text,
    const std::optional<std::string>& articleText, const std::optional<std::string>& link) {
  std::optional<ShareItemKind> media;
  // These are exact string matches; any other propType, including "文章", leaves media empty and the
  // kind a link page.
  if (propType == "视频") media = ShareItemKind::Video;
  if (propType == "图片") media = ShareItemKind::Picture;
  if (propType == "段子") media = ShareItemKind::Joke;
  const bool article = propType == "文章";
  const ShareMediaKind rich =
      media == ShareItemKind::Video ? ShareMediaKind::Video : ShareMediaKind::LinkPage;

  // WeChat friend and QQ friend: the media types carry the text under a fixed title; anything
  // else carries the article text (none for an unknown type) under the title.
  auto friendContent = [&](std::size_t limit, ShareMediaKind kind) {
    const std::string t = cut(text, limit);
    if (media) return content(t, fixedTitle(*media), kind, link);
    std::optional<std::string> d;
    // Articles and unknown types put up to 40 units of the article text in the text, with the cut
    // title as the title; without article text, the text is empty.
    if (articleText) d = cut(*articleText, 40);
    return content(d, t, kind, link);
  };

  switch (index) {
    case 0:
      return friendContent(512, rich);
    case 1:
      return content(std::nullopt, cut(text, 1024), rich, link);
    case 2:
      return content(withLink(cut(text, 135), link), std::nullopt, ShareMediaKind::LinkPage, link);
    case 3:
      return friendContent(30, ShareMediaKind::LinkPage);
    case 4: {
      ShareContent c = content(std::nullopt, cut(text, 200), ShareMediaKind::LinkPage, link);
      // Only an article with text gets a description, of up to 600 units.
      if (article && articleText) c.description = cut(*articleText, 600);
      return c;
    }
    default:
      return std::nullopt;
  }
}

std::optional<ShareContent> ShareContentTable::forDetail(
    ShareItemKind kind, long index, std::string_view title,
    const std::optional<std::string>& description, const std::optional<std::string>& link) {
  const bool article = kind == ShareItemKind::Article;
  const ShareMediaKind rich =
      kind == ShareItemKind::Video ? ShareMediaKind::Video : ShareMediaKind::LinkPage;
  const std::string desc = description.value_or("");
  switch (index) {
    case 0: {
      const std::string t = cut(title, 512);
      if (article) return content(cut(desc, 1024), t, rich, link);
      return content(t, fixedTitle(kind), rich, link);
    }
    case 1:
      return content(std::nullopt, cut(title, 1024), rich, link);
    case 2:
      return content(withLink(cut(title, 135), link), std::nullopt, ShareMediaKind::LinkPage, link);
    case 3: {
      // The dereference below relies on fixedTitle having a value for the kind; articles, which
      // have none, return here first.
      if (article) return content(cut(desc, 40), cut(title, 30), rich, link);
      const std::string t = cut(title, 40);
      // Pictures use the title that names the receiver; videos and jokes use their fixed titles.
      const std::string fixed =
          kind == ShareItemKind::Picture ? kPictureTitleForQQ : *fixedTitle(kind);
      return content(t, fixed, rich, link);
    }
    case 4: {
      ShareContent c = content(std::nullopt, cut(title, 200), ShareMediaKind::LinkPage, link);
      if (article) c.description = cut(desc, 600);
      return c;
    }
    default:
      return std::nullopt;
  }
}

std::optional<ShareContent> ShareContentTable::forInvitation(
    long index, const std::optional<std::string>& title, const std::optional<std::string>& content,
    const std::optional<std::string>& link) {
  // Indexes outside 0 to 4 give nullopt; nothing below is cut.
  if (index < 0 || index > 4) return std::nullopt;
  ShareContent c;
  c.title = title;
  c.url = link;
  c.defaultText = content;
  c.mediaKind = ShareMediaKind::LinkPage;
  c.text = content;
  if (index == 2) c.text = withLink(content.value_or(""), link);
  // Indexes 1 and 4 use the content as the description, the others use the title.
  c.description = (index == 1 || index == 4) ? content : title;
  return c;
}

}  // namespace mirthly
