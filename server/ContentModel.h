#pragma once
// The demo server's own model of its content: items, tags, members, comments and site settings.
// Answers are written from these by RecordWriter in the keys the client reads.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace mirthly::server {

using Json = nlohmann::json;

// The content type codes the client sends as "type"; 5 (all types) is only used for update counts.
enum class ContentType { Picture = 1, Joke = 2, Video = 3, Article = 4 };

// How a generated picture looks. Pictures are drawn on first request, from this alone.
struct ImageRecipe {
  std::string scene;  // "face", "stripes", "bubbles", "confetti", "tower", "bounce", "spin", ...
  std::string label;  // short text drawn on the picture; may be empty
  int width = 0;
  int height = 0;
  uint32_t seed = 0;  // colours and placement
  enum class Format { Jpeg, Png, Gif } format = Format::Jpeg;
};

struct ContentItem {
  long long id = 0;
  ContentType type = ContentType::Joke;
  std::string text;        // the joke, a picture's caption, a video's or article's title
  std::string shortTitle;  // articles
  std::string summary;     // articles: plain summary, used for share descriptions
  std::string body;        // articles: HTML body; "{{host}}" stands for this server's address
  std::string image;       // picture path, video cover or article cover on the image host
  std::string smallImage;  // videos: small picture for shares and the video page
  int width = 0;           // pictures: pixel size
  int height = 0;
  double time = 0;  // publication time, seconds since 1970
  long long authorId = 0;
  std::vector<long long> tagIds;
  long long up = 0;
  long long down = 0;
  long long share = 0;
  long long views = 0;  // articles
};

struct Tag {
  long long id = 0;
  std::string name;
};

struct Member {
  long long id = 0;
  std::string name;
  std::string icon;           // avatar path on the image host
  bool iconAbsolute = false;  // answer the avatar as a full address instead of a path
  std::string phone;          // empty for members who only use WeChat
  std::string password;       // demo accounts only; never logged or answered
  std::string openid;         // WeChat identity, empty when none is bound
  std::string unionid;
  double balance = 0;
  long long inviteCount = 0;
  bool isGet = false;  // new-member red packet taken
};

struct Comment {
  long long id = 0;
  long long itemId = 0;
  long long authorId = 0;
  std::string text;
  double time = 0;
  long long up = 0;
  long long replyTo = 0;  // 0: a comment on the item itself
};

struct BannerItem {
  bool on = true;
  std::string image;  // path on the image host
  std::string url;    // "{{host}}" stands for this server's address
};

struct BannerSlot {
  bool on = true;
  double height = 50;
  std::vector<BannerItem> items;
};

struct SiteSettings {
  bool isShow = true;
  std::string shareDomain;  // empty: the address the client reached this server at
  Json manifest;            // the update manifest; "{{host}}" expands in its texts
  std::map<std::string, BannerSlot> banners;  // by position "1" to "5"
  double newMemberReward = 0.5;
};

}  // namespace mirthly::server
