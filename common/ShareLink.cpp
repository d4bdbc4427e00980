#include "common/ShareLink.h"

#include "common/MemberSession.h"

namespace mirthly {

std::optional<char> ShareLink::letterForType(std::string_view contentType) {
  if (contentType == "1") return 'i';
  if (contentType == "2") return 'p';
  if (contentType == "3") return 'v';
  if (contentType == "4") return 'a';
  return std::nullopt;
}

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
