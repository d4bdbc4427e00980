#pragma once
// Writes answers' records in the keys the client reads: the per-type families (Img_, Para_,
// Vide_, Arti_), the mixed family of "/home" and "/Tag", comments, tags and member figures,
// with the flags of the visitor asking and with addresses on the host the visitor reached.
//
// Call with ServerState's lock held.

#include <string>

#include "server/ServerState.h"

namespace mirthly::server {

class RecordWriter {
 public:
  // `actor` is the visitor whose flags are written ("" for none); `host` is "name:port".
  RecordWriter(const ServerState& state, std::string actor, std::string host);

  // Dates in the .NET JSON form "/Date(ms)/", milliseconds since 1970.
  static std::string dotNetDate(double secondsSince1970);
  // Balances are amounts of money: two decimals.
  static double money(double amount);

  // "http://" followed by the host.
  std::string baseUrl() const { return "http://" + host_; }
  // The text with every "{{host}}" replaced by the base address.
  std::string expand(const std::string& text) const;

  // The item in its type's family; `withBody` adds an article's HTML body.
  Json typed(const ContentItem& item, bool withBody = false) const;
  // The item in the mixed family.
  Json mixed(const ContentItem& item) const;
  // A comment, with the comment it answers under "propReplyComment" (that one without its own).
  Json comment(const Comment& comment, bool withReply = true) const;
  Json tagList(const ContentItem& item) const;
  // "ID", "Balance", "InviteCount", "Name" of a member.
  Json memberFigures(const Member& member) const;
  // The avatar as the records carry it: a path on the image host or a full address.
  std::string avatar(long long memberId) const;
  std::string memberName(long long memberId) const;
  // The address of a video's page.
  std::string videoPage(const ContentItem& item) const;

 private:
  const ServerState& state_;
  std::string actor_;
  std::string host_;
};

}  // namespace mirthly::server
