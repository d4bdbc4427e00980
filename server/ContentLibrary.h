#pragma once
// Reads the sample content (the embedded content/*.json files) into the server's model, and
// turns one content entry of that form into an item, for the start-up and for "/__publish".

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/ContentModel.h"

namespace mirthly::server {

// One item with the pictures it names (path on the image host and how to draw it).
struct ParsedItem {
  ContentItem item;
  std::vector<std::pair<std::string, ImageRecipe>> images;
};

struct SampleContent {
  std::vector<ParsedItem> items;
  std::vector<Tag> tags;
  std::vector<Member> members;
  std::vector<Comment> comments;
  SiteSettings site;
  std::vector<std::pair<std::string, ImageRecipe>> images;  // avatars, logo, banners, invite card
};

class ContentLibrary {
 public:
  // The embedded sample content, with ages ("minutesAgo") counted back from `now`.
  // Throws std::runtime_error naming the file when a file is malformed (a build-time mistake).
  static SampleContent load(double now);

  // One entry in the content-file form for `type`. An entry without "id" gets `fallbackId`.
  // nullopt with a message in `error` when the entry is unusable.
  static std::optional<ParsedItem> parseItem(const Json& entry, ContentType type, double now,
                                             long long fallbackId, std::string& error);

  // The channel name a content type is listed under ("image", "paragraph", "video", "article").
  static std::optional<ContentType> typeForChannel(const std::string& channel);
};

}  // namespace mirthly::server
