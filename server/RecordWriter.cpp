/*
 * Turns catalogue items, comments and members into the JSON records the client reads, looking up
 * authors, tags, comment counts and the visitor's reactions in ServerState's stores. The record
 * methods share helpers: dotNetDate for times, avatar and memberName for authors, tagList for
 * tags, and baseUrl or expand for addresses on the host the writer was given. typed writes a
 * separate key family for each content type, mixed writes one shape for all types, and comment
 * nests at most one answered comment. The writer keeps only a reference to the state, so it must
 * not outlive it.
 */
#include "server/RecordWriter.h"

#include <cmath>

namespace mirthly::server {

namespace {

// Values outside the four listed types fall through to an empty name.
const char* typeName(ContentType type) {
  switch (type) {
    case ContentType::Picture:
      return "图片";
    case ContentType::Joke:
      return "段子";
    case ContentType::Video:
      return "视频";
    case ContentType::Article:
      return "文章";
  }
  return "";
}

int flag(bool on) { return on ? 1 : 0; }

}  // namespace

RecordWriter::RecordWriter(const ServerState& state, std::string actor, std::string host)
    : state_(state), actor_(std::move(actor)), host_(std::move(host)) {}

// Multiplies to milliseconds and floors, so 1.5 seconds gives "/Date(1500)/" and fractions of a
// millisecond are dropped rather than rounded.
std::string RecordWriter::dotNetDate(double secondsSince1970) {
  return "/Date(" + std::to_string(static_cast<long long>(std::floor(secondsSince1970 * 1000))) +
         ")/";
}

// Rounds to the nearest cent: 3.14159 becomes round(314.159) / 100 = 3.14.
double RecordWriter::money(double amount) { return std::round(amount * 100) / 100; }

std::string RecordWriter::expand(const std::string& text) const {
  static const std::string token = "{{host}}";
  std::string out;
  size_t start = 0;
  for (size_t at; (at = text.find(token, start)) != std::string::npos; start = at + token.size()) {
    out.append(text, start, at - start);
    out += baseUrl();
  }
  out.append(text, start, std::string::npos);
  return out;
}

std::string RecordWriter::avatar(long long memberId) const {
  const Member* m = state_.members.find(memberId);
  // An unknown author gets the default icon path, which ServerState registers as an image so it
  // still resolves.
  if (!m) return MemberDirectory::kDefaultIcon;
  // An icon that already starts with "http" is returned as it is, whatever iconAbsolute says.
  if (m->icon.rfind("http", 0) == 0) return m->icon;
  return m->iconAbsolute ? baseUrl() + m->icon : m->icon;
}

std::string RecordWriter::memberName(long long memberId) const {
  const Member* m = state_.members.find(memberId);
  // An unknown author gets a fixed placeholder name rather than an error.
  return m ? m->name : "匿名网友";
}

std::string RecordWriter::videoPage(const ContentItem& item) const {
  return baseUrl() + "/video/play/" + std::to_string(item.id) + ".html";
}

Json RecordWriter::tagList(const ContentItem& item) const {
  Json tags = Json::array();
  for (long long id : item.tagIds) {
    // Tag ids with no tag in the catalogue are skipped, so the list can be shorter than tagIds;
    // order follows tagIds.
    if (const Tag* tag = state_.catalogue.tag(id)) {
      tags.push_back({{"Tag_ID", tag->id}, {"Tag_Key", tag->name}});
    }
  }
  return tags;
}

Json RecordWriter::typed(const ContentItem& item, bool withBody) const {
  // Without a visitor the flags come from a default Reaction and the catalogue is not asked.
  const Reaction r = actor_.empty() ? Reaction{} : state_.catalogue.reaction(actor_, item.id);
  // The count is read from the comment book when the record is written; the item does not store
  // it.
  const long long comments = state_.comments.count(item.id);
  Json record = {{"propTagList", tagList(item)},
                 {"propIsUp", flag(r.up)},
                 {"propIsDown", flag(r.down)},
                 {"propIsShare", flag(r.shared)},
                 {"propIsComment", flag(r.commented)}};
  if (item.type != ContentType::Article) {
    record["propMemberIcon"] = avatar(item.authorId);
    record["propMemberName"] = memberName(item.authorId);
  }
  const std::string date = dotNetDate(item.time);
  switch (item.type) {
    case ContentType::Picture:
      record.update({{"Img_ID", item.id},
                     {"Img_Content", item.text},
                     {"Img_PubTime", date},
                     {"Img_Url", item.image},
                     {"Img_Width", item.width},
                     {"Img_Height", item.height},
                     {"Img_UpCount", item.up},
                     {"Img_DownCount", item.down},
                     {"Img_CommentCount", comments},
                     {"Img_ShareCount", item.share}});
      break;
    case ContentType::Joke:
      record.update({{"Para_ID", item.id},
                     {"Para_Content", item.text},
                     {"Para_PubTime", date},
                     {"Para_UpCount", item.up},
                     {"Para_DownCount", item.down},
                     {"Para_CommentCount", comments},
                     {"Para_ShareCount", item.share}});
      break;
    case ContentType::Video:
      record.update({{"Vide_ID", item.id},
                     {"Vide_Title", item.text},
                     {"Vide_CreateTime", date},
                     {"Vide_BigImg", item.image},
                     {"Vide_Img", item.smallImage},
                     {"Vide_Url", videoPage(item)},
                     {"Vide_UpCount", item.up},
                     {"Vide_DownCount", item.down},
                     {"Vide_CommentCount", comments},
                     {"Vide_ShareCount", item.share}});
      break;
    case ContentType::Article:
      record.update({{"Arti_ID", item.id},
                     {"Arti_Title", item.text},
                     {"Arti_ShortTitle", item.shortTitle},
                     {"Arti_Img", item.image},
                     {"Arti_CreateTime", date},
                     {"Arti_IPCount", item.views},
                     {"Arti_UpCount", item.up},
                     {"Arti_DownCount", item.down},
                     {"Arti_CommentCount", comments},
                     {"Arti_ShareCount", item.share}});
      // Only the article body gets "{{host}}" expansion; titles, images and other texts are
      // written as stored.
      if (withBody) record["Arti_Content"] = expand(item.body);
      break;
  }
  return record;
}

Json RecordWriter::mixed(const ContentItem& item) const {
  const Reaction r = actor_.empty() ? Reaction{} : state_.catalogue.reaction(actor_, item.id);
  // "ExColumn": part 0 the full-size picture, part 1 a video's page; an article's summary
  // follows its cover so that tag stripping and the "|" split leave the summary.
  std::string exColumn;
  switch (item.type) {
    case ContentType::Picture:
      exColumn = item.image;
      break;
    case ContentType::Video:
      exColumn = item.image + "|" + videoPage(item);
      break;
    case ContentType::Article:
      exColumn = item.image + "|<p>" + item.summary + "</p>";
      break;
    case ContentType::Joke:
      break;
  }
  // Only pictures report their own size; other types report 0 by 0, and their "imageUrl" prefers
  // the small image, falling back to the full one when the small one is empty.
  const bool picture = item.type == ContentType::Picture;
  // "type" is the enum's number as text; articles are signed with a fixed editorial name, though
  // their avatar still follows authorId.
  return {{"id", item.id},
          {"type", std::to_string(static_cast<int>(item.type))},
          {"propType", typeName(item.type)},
          {"title", item.text},
          {"bigimg", item.image},
          {"imageUrl", picture                   ? item.image
                       : item.smallImage.empty() ? item.image
                                                 : item.smallImage},
          {"width", picture ? item.width : 0},
          {"height", picture ? item.height : 0},
          {"upcount", item.up},
          {"downcount", item.down},
          {"commentcount", state_.comments.count(item.id)},
          {"sharecount", item.share},
          {"membericon", avatar(item.authorId)},
          {"membername",
           item.type == ContentType::Article ? "Mirthly编辑部" : memberName(item.authorId)},
          {"time", dotNetDate(item.time)},
          {"ExColumn", exColumn},
          {"propTagList", tagList(item)},
          {"propIsUp", flag(r.up)},
          {"propIsDown", flag(r.down)},
          {"propIsShare", flag(r.shared)},
          {"propIsComment", flag(r.commented)}};
}

Json RecordWriter::comment(const Comment& c, bool withReply) const {
  Json reply = nullptr;
  // Replies nest one level only, because the answered comment is written with withReply false; a
  // replyTo of zero or less, or one naming no stored comment, leaves null.
  if (withReply && c.replyTo > 0) {
    if (const Comment* target = state_.comments.find(c.replyTo)) reply = comment(*target, false);
  }
  // "propIsUp" is 0 without a visitor; otherwise it says whether the comment book records that
  // visitor's like.
  return {{"Comm_ID", c.id},
          {"Comm_InfoID", c.itemId},
          {"Comm_Content", c.text},
          {"Comm_CreateTime", dotNetDate(c.time)},
          {"Comm_UpCount", c.up},
          {"propIsUp", flag(!actor_.empty() && state_.comments.likedBy(actor_, c.id))},
          {"propMemberIcon", avatar(c.authorId)},
          {"propMemberName", memberName(c.authorId)},
          {"propReplyComment", reply}};
}

Json RecordWriter::memberFigures(const Member& m) const {
  // The balance passes through money, so it is rounded to cents.
  return {{"ID", m.id},
          {"Balance", money(m.balance)},
          {"InviteCount", m.inviteCount},
          {"Name", m.name}};
}

}  // namespace mirthly::server
