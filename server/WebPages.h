#pragma once
// The hosted web pages, small HTML pages whose scripts are plain ES5 (the client's page engine
// runs no later syntax). Their buttons talk to the client by navigating to "ioscallback://"
// addresses from script (location.href = ...), the only way the client hears them.
//
// Every text that came from outside (member names, nicknames) is escaped.

#include <string>

#include "server/ContentModel.h"
#include "server/RecordWriter.h"

namespace mirthly::server {

class WebPages {
 public:
  // A JSON literal for a value inside a <script> block.
  static std::string scriptValue(const Json& value);

  // "/My": the member's own page, or the sign-in prompt when `member` is null.
  static std::string myPage(const Member* member, const RecordWriter& writer,
                            const std::string& notice);
  // "/my/Invite": the invitation page with its share, copy, save, post and detail buttons.
  static std::string invitePage(const Member* member, const RecordWriter& writer);
  // "/about".
  static std::string aboutPage(const RecordWriter& writer, const std::string& version);
  // "/Invite?memberid=ID": where an invitation leads; `inviter` may be null.
  static std::string inviteLanding(const Member* inviter, const RecordWriter& writer);
  // "/": the web host's front page (also where the Weibo sign-in redirects to).
  static std::string frontPage(const RecordWriter& writer);
  // "/login?reurl=...": the web host's sign-in page.
  static std::string loginPage();
  // A video's page, the address its records carry.
  static std::string videoPage(const ContentItem& item, const RecordWriter& writer);
  // A shared item's page on the share domain.
  static std::string sharePage(const ContentItem& item, const RecordWriter& writer);
  static std::string notFound();
};

}  // namespace mirthly::server
