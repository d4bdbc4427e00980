#pragma once
// What each kind of content item means to every screen, written once: the ContentType code the
// server and the screen registry pass ("1" picture, "2" joke, "3" video, "4" article), the letter
// of its share links, the detail endpoint and the key of its record in the detail answer, and the
// names of the record's own keys. A code is parsed here and nowhere else; any other code is no
// kind (no share link, no share content).

#include <string>
#include <string_view>

namespace mirthly {

class ContentKind {
 public:
  enum Id { Picture, Joke, Video, Article };

  Id id;
  // The ContentType code.
  std::string_view type;
  // The share link's letter ("http://<domain>/<letter>/detail/<id>.html").
  char shareLetter;
  std::string_view detailPath;
  // The key of the item's record inside the detail answer's "Detail".
  std::string_view recordKey;
  // The prefix of the record's own keys ("Img_", "Para_", "Vide_", "Arti_").
  std::string_view keyPrefix;
  std::string_view idKey;
  std::string_view timeKey;
  // The item's text: the caption, the joke, the video's or the article's title.
  std::string_view textKey;
  // The picture path a share shows; "" for jokes, which share the app's logo.
  std::string_view thumbnailKey;
  std::string_view upCountKey;
  std::string_view downCountKey;
  std::string_view commentCountKey;
  std::string_view shareCountKey;

  // The kind of a ContentType code; nullptr for any other code ("", "0", "5", "3 ").
  static const ContentKind* forType(std::string_view type);
  static const ContentKind& of(Id id);

  bool is(Id other) const { return id == other; }
};

}  // namespace mirthly
