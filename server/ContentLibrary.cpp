/*
 * Builds the demo's sample content from the embedded JSON files, each of which must parse to a
 * JSON object. Items are read per channel through parseItem, then tags, members, comments and site
 * settings. Every image path that content points to is paired with an ImageRecipe in the result's
 * image lists, together with a few fixed site images. Any malformed file or item stops loading
 * with a runtime_error naming the file.
 */
#include "server/ContentLibrary.h"

#include <stdexcept>

#include "server/EmbeddedContent.h"
#include "server/JsonFields.h"

namespace mirthly::server {

namespace {

// Upper bound for a picture's width; its height may reach four times this, for long pictures.
constexpr int kMaxPictureSide = 4096;

// Finds a parsed file by name and throws when the embedded set lacks it.
const Json& parsedFile(const std::vector<std::pair<std::string, Json>>& files,
                       const std::string& name) {
  for (const auto& [fileName, json] : files) {
    if (fileName == name) return json;
  }
  throw std::runtime_error("demo content: missing " + name);
}

ImageRecipe recipe(std::string scene, std::string label, int width, int height, uint32_t seed,
                   ImageRecipe::Format format) {
  ImageRecipe s;
  s.scene = std::move(scene);
  s.label = std::move(label);
  s.width = width;
  s.height = height;
  s.seed = seed;
  s.format = format;
  return s;
}

// Keeps only positive integer tag ids; strings, fractions, zero and negatives are skipped without
// an error.
std::vector<long long> tagIds(const Json& entry) {
  std::vector<long long> ids;
  for (const Json& t : fields::array(entry, "tags")) {
    if (t.is_number_integer() && t.get<long long>() > 0) ids.push_back(t.get<long long>());
  }
  return ids;
}

// Reads one banner slot with the shown defaults; each banner item is kept even when its own switch
// is off.
BannerSlot bannerSlot(const Json& entry) {
  BannerSlot slot;
  slot.on = fields::boolean(entry, "switch", true);
  slot.height = fields::number(entry, "height", 50);
  for (const Json& item : fields::array(entry, "items")) {
    BannerItem b;
    b.on = fields::boolean(item, "switch", true);
    b.image = fields::text(item, "image");
    b.url = fields::text(item, "url");
    slot.items.push_back(std::move(b));
  }
  return slot;
}

}  // namespace

std::optional<ContentType> ContentLibrary::typeForChannel(const std::string& channel) {
  if (channel == "image") return ContentType::Picture;
  if (channel == "paragraph") return ContentType::Joke;
  if (channel == "video") return ContentType::Video;
  if (channel == "article") return ContentType::Article;
  return std::nullopt;
}

// Fills `error` and returns nullopt on the first problem. `fallbackId` stands in for a missing
// "id"; load passes 0, so every sample entry must carry its own positive id.
std::optional<ParsedItem> ContentLibrary::parseItem(const Json& entry, ContentType type, double now,
                                                    long long fallbackId, std::string& error) {
  if (!entry.is_object()) {
    error = "an item must be a JSON object";
    return std::nullopt;
  }
  ParsedItem parsed;
  ContentItem& item = parsed.item;
  item.type = type;
  item.id = fields::integer(entry, "id", fallbackId);
  if (item.id <= 0) {
    error = "an item id must be a positive integer";
    return std::nullopt;
  }
  item.authorId = fields::integer(entry, "author", 0);
  item.tagIds = tagIds(entry);
  item.up = fields::integer(entry, "up", 0);
  item.down = fields::integer(entry, "down", 0);
  item.share = fields::integer(entry, "share", 0);
  // Turns a relative age into a time: with now 1000 and minutesAgo 5, the time is 700.
  item.time = now - 60.0 * fields::number(entry, "minutesAgo", 0);
  // The image seed comes from the item id, so an item draws the same picture on every load.
  const auto seed = static_cast<uint32_t>(item.id);
  const std::string id = std::to_string(item.id);
  const std::string scene = fields::text(entry, "scene");
  const std::string label = fields::text(entry, "label");

  switch (type) {
    case ContentType::Joke:
      item.text = fields::text(entry, "text");
      // Setting `error` here does not stop the switch; the single check after it turns any error
      // into nullopt.
      if (item.text.empty()) error = "a joke needs \"text\"";
      break;
    case ContentType::Picture: {
      item.text = fields::text(entry, "caption");
      const std::string kind = fields::text(entry, "kind", "still");
      item.width = static_cast<int>(fields::integer(entry, "width", 480));
      item.height = static_cast<int>(fields::integer(entry, "height", 360));
      // For example, 480 by 10000 passes as a long picture, while 5000 wide or 10 high fails.
      if (item.width < 16 || item.height < 16 || item.width > kMaxPictureSide ||
          item.height > kMaxPictureSide * 4) {
        error = "a picture's width and height must lie between 16 and 4096 (16384 high)";
        break;
      }
      // The kind picks the file extension and format; an empty scene defaults to "bounce" for
      // gifs.
      if (kind == "gif") {
        item.image = "/upload/images/p" + id + ".gif";
        parsed.images.emplace_back(
            item.image, recipe(scene.empty() ? "bounce" : scene, label, item.width, item.height,
                               seed, ImageRecipe::Format::Gif));
      } else if (kind == "still" || kind == "long") {
        item.image = "/upload/images/p" + id + ".jpg";
        // With no scene given, "long" draws "tower" and "still" draws "face".
        std::string drawn = scene.empty() ? (kind == "long" ? "tower" : "face") : scene;
        parsed.images.emplace_back(item.image, recipe(drawn, label, item.width, item.height, seed,
                                                      ImageRecipe::Format::Jpeg));
      } else {
        error = "a picture's kind is \"still\", \"long\" or \"gif\"";
      }
      break;
    }
    case ContentType::Video:
      item.text = fields::text(entry, "title");
      if (item.text.empty()) error = "a video needs \"title\"";
      // A video gets two stills from the same scene and seed: a large 640 by 360 one with the
      // label, and a small 200 by 150 one without it.
      item.image = "/upload/video/v" + id + "_big.jpg";
      item.smallImage = "/upload/video/v" + id + ".jpg";
      parsed.images.emplace_back(item.image, recipe(scene.empty() ? "screen" : scene, label, 640,
                                                    360, seed, ImageRecipe::Format::Jpeg));
      parsed.images.emplace_back(item.smallImage, recipe(scene.empty() ? "screen" : scene, "", 200,
                                                         150, seed, ImageRecipe::Format::Jpeg));
      break;
    case ContentType::Article:
      item.text = fields::text(entry, "title");
      // A missing shortTitle falls back to the full title.
      item.shortTitle = fields::text(entry, "shortTitle", item.text);
      item.summary = fields::text(entry, "summary");
      item.body = fields::text(entry, "body");
      item.views = fields::integer(entry, "views", 0);
      if (item.text.empty() || item.body.empty()) error = "an article needs \"title\" and \"body\"";
      item.image = "/upload/article/a" + id + ".jpg";
      parsed.images.emplace_back(item.image, recipe(scene.empty() ? "stripes" : scene, label, 300,
                                                    200, seed, ImageRecipe::Format::Jpeg));
      break;
  }
  // On error the images gathered so far are discarded along with the item.
  if (!error.empty()) return std::nullopt;
  return parsed;
}

SampleContent ContentLibrary::load(double now) {
  std::vector<std::pair<std::string, Json>> files;
  for (const EmbeddedFile& file : embeddedContentFiles()) {
    // Parsing without exceptions yields a discarded value on malformed text, which is checked
    // next; a valid array or number is rejected as well.
    Json json = Json::parse(file.text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
      throw std::runtime_error("demo content: " + std::string(file.name) + " is not a JSON object");
    }
    files.emplace_back(std::string(file.name), std::move(json));
  }

  SampleContent content;
  // The order of this table sets the order of items in the result: jokes, pictures, videos, then
  // articles.
  const struct {
    const char* file;
    const char* list;
    ContentType type;
  } channels[] = {{"jokes.json", "jokes", ContentType::Joke},
                  {"pictures.json", "pictures", ContentType::Picture},
                  {"videos.json", "videos", ContentType::Video},
                  {"articles.json", "articles", ContentType::Article}};
  for (const auto& channel : channels) {
    for (const Json& entry : fields::array(parsedFile(files, channel.file), channel.list)) {
      std::string error;
      auto parsed = parseItem(entry, channel.type, now, 0, error);
      if (!parsed) {
        // The offending entry is dumped into the message so the bad record can be found.
        throw std::runtime_error("demo content: " + std::string(channel.file) + ": " + error +
                                 " in " + entry.dump());
      }
      content.items.push_back(std::move(*parsed));
    }
  }

  for (const Json& entry : fields::array(parsedFile(files, "tags.json"), "tags")) {
    // Tags are taken as they stand, with no check on id or name.
    content.tags.push_back({fields::integer(entry, "id"), fields::text(entry, "name")});
  }

  for (const Json& entry : fields::array(parsedFile(files, "members.json"), "members")) {
    Member m;
    m.id = fields::integer(entry, "id");
    m.name = fields::text(entry, "name");
    // The avatar path and its recipe seed both come from the member id, so each member keeps the
    // same avatar.
    m.icon = "/upload/avatar/m" + std::to_string(m.id) + ".png";
    m.iconAbsolute = fields::boolean(entry, "absoluteIcon", false);
    m.phone = fields::text(entry, "phone");
    m.password = fields::text(entry, "password");
    // The "wechat" object is optional; without it openid and unionid stay empty.
    if (const Json* wx = fields::find(entry, "wechat")) {
      m.openid = fields::text(*wx, "openid");
      m.unionid = fields::text(*wx, "unionid");
    }
    m.balance = fields::number(entry, "balance", 0);
    m.inviteCount = fields::integer(entry, "inviteCount", 0);
    m.isGet = fields::boolean(entry, "isGet", false);
    content.images.emplace_back(m.icon, recipe("avatar", "", 96, 96, static_cast<uint32_t>(m.id),
                                               ImageRecipe::Format::Png));
    content.members.push_back(std::move(m));
  }

  for (const Json& entry : fields::array(parsedFile(files, "comments.json"), "comments")) {
    Comment c;
    c.id = fields::integer(entry, "id");
    c.itemId = fields::integer(entry, "item");
    c.authorId = fields::integer(entry, "author");
    c.text = fields::text(entry, "text");
    c.time = now - 60.0 * fields::number(entry, "minutesAgo", 0);
    c.up = fields::integer(entry, "up", 0);
    c.replyTo = fields::integer(entry, "replyTo", 0);
    content.comments.push_back(std::move(c));
  }

  const Json& site = parsedFile(files, "site.json");
  content.site.isShow = fields::boolean(site, "isShow", true);
  content.site.shareDomain = fields::text(site, "shareDomain");
  content.site.newMemberReward = fields::number(site, "newMemberReward", 0.5);
  // The manifest is copied over unread, whatever its shape.
  if (const Json* manifest = fields::find(site, "manifest")) content.site.manifest = *manifest;
  // A "banners" value that is not an object is ignored; otherwise each key names a slot position.
  if (const Json* banners = fields::find(site, "banners"); banners && banners->is_object()) {
    for (const auto& [position, entry] : banners->items()) {
      BannerSlot slot = bannerSlot(entry);
      // Seeds restart at 700 for every slot, going 700, 701 and so on across that slot's items.
      uint32_t seed = 700;
      for (const BannerItem& b : slot.items) {
        // Every banner in a slot uses the slot entry's "label", not one of its own.
        content.images.emplace_back(b.image, recipe("banner", fields::text(entry, "label"), 750,
                                                    100, seed++, ImageRecipe::Format::Jpeg));
      }
      content.site.banners[position] = std::move(slot);
    }
  }
  // Fixed site images follow, each with a constant seed so they look the same on every run.
  content.images.emplace_back("/images/jokeslogo.png",
                              recipe("logo", "Mirthly", 240, 240, 1, ImageRecipe::Format::Png));
  // The avatar the WeChat stand-in of the client hands out for its demo user.
  content.images.emplace_back("/images/avatar.png",
                              recipe("avatar", "", 96, 96, 3, ImageRecipe::Format::Png));
  content.images.emplace_back("/upload/invite/card.png",
                              recipe("card", "扫码领红包", 360, 360, 2, ImageRecipe::Format::Png));
  return content;
}

}  // namespace mirthly::server
