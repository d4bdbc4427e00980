/*
 * Builds share links by appending their parts in order, and takes the member suffix from the
 * session only while it is logged in.
 */
#include "common/ShareLink.h"

#include "common/MemberSession.h"

namespace mirthly {

std::string ShareLink::format(char letter, std::string_view domain, std::string_view itemId,
                              const std::optional<std::string>& memberId, bool isNew) {
  std::string link = "http://";
  link += domain;
  link += '/';
  link += letter;
  link += "/detail/";
  link += itemId;
  link += ".html";
  if (memberId) {
    link += "?memberid=";
    link += *memberId;
    if (isNew) link += "&isnew=1";
  }
  return link;
}

std::string ShareLink::forMember(char letter, std::string_view domain, std::string_view itemId,
                                 bool isNew) {
  std::optional<std::string> member;
  if (MemberSession::isLoggedIn()) member = MemberSession::memberID();
  return format(letter, domain, itemId, member, isNew);
}

}  // namespace mirthly
