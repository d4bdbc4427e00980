/*
 * Builds each hosted page as one HTML string. page() wraps a body and a page script in a shared
 * shell with the style sheet. It puts the bridge script first so every page can call go() and
 * openPage(). Values that scripts need, such as the base address or share texts, are embedded
 * through scriptValue as JSON literals rather than pasted into script text. Every page is built
 * fresh from its arguments; none keeps state between calls.
 */
#include "server/WebPages.h"

#include <cmath>
#include <cstdio>

#include "kit/foundation/Strings.h"
#include "server/JsonFields.h"

namespace mirthly::server {

using kit::escapeHtml;

namespace {

const char* kStyle = R"css(
body { margin: 0; font-family: "Noto Sans CJK SC", sans-serif; background: #f9f9f9; color: #3d3c3c; }
.head { background: #ff6e27; color: #ffffff; padding: 16px; }
.head h1 { font-size: 20px; margin: 0; }
.card { background: #ffffff; margin: 10px; padding: 12px; }
.figure { font-size: 24px; color: #ff6e27; }
.note { font-size: 13px; color: #999999; }
.notice { background: #fbffdd; color: #626262; padding: 8px 16px; font-size: 13px; }
button { display: block; width: 90%; margin: 10px auto; padding: 10px; font-size: 16px;
         color: #ffffff; background: #ff6e27; border: none; }
button.plain { color: #ff6e27; background: #ffffff; border: 1px solid #ff6e27; }
img { max-width: 100%; }
)css";

// Navigations to "ioscallback://" addresses must come from script: the client runs bridge
// commands only for script-initiated navigations.
const char* kBridgeScript = R"js(
function go(url) { location.href = url; }
function openPage(url) { go('ioscallback://open?url=' + encodeURIComponent(url)); }
)js";

// Only the title is escaped here. The body and script go in as given, so each caller escapes what
// it puts into them. The page script comes after kBridgeScript so it can use go() and openPage().
std::string page(const std::string& title, const std::string& body, const std::string& script) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<title>" +
         kit::escapeHtml(title) + "</title><style>" + kStyle + "</style></head>\n<body>\n" + body +
         "\n<script>" + kBridgeScript + script + "</script>\n</body></html>\n";
}

// The amount goes through RecordWriter::money and is then printed with two decimals; 32 bytes
// leave room for any value %.2f prints here.
std::string moneyText(double amount) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", RecordWriter::money(amount));
  return buffer;
}

// The icon is used as it is when it starts with "http". Otherwise it is a path on the server:
// "/upload/a.png" becomes the base address followed by "/upload/a.png".
std::string avatarUrl(const std::string& icon, const RecordWriter& writer) {
  return icon.rfind("http", 0) == 0 ? icon : writer.baseUrl() + icon;
}

}  // namespace

std::string WebPages::scriptValue(const Json& value) {
  // ASCII-only JSON (so U+2028 and U+2029 are escaped), with "</" broken up so no text can end
  // the script element early.
  std::string text = value.dump(-1, ' ', true, Json::error_handler_t::replace);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == '<' && i + 1 < text.size() && text[i + 1] == '/') out += '\\';
  }
  return out;
}

std::string WebPages::myPage(const Member* member, const RecordWriter& writer,
                             const std::string& notice) {
  const std::string base = writer.baseUrl();
  // The base address goes in as a JSON literal so its quotes or slashes cannot break the script.
  std::string script = "var BASE = " + scriptValue(base) + ";\n";
  // The page tells the client whether the server sees a signed-in member.
  script += R"js(
function SetOpenID(openid, unionid, key) {
  go(BASE + '/my/BindWeixin?openid=' + encodeURIComponent(openid) + '&unionid=' +
     encodeURIComponent(unionid) + '&key=' + encodeURIComponent(key));
}
)js";
  std::string body = "<div class=\"head\"><h1>我的</h1></div>\n";
  // The notice is text from the caller and is escaped like any outside text.
  if (!notice.empty()) body += "<div class=\"notice\">" + escapeHtml(notice) + "</div>\n";
  if (!member) {
    body +=
        "<div class=\"card\"><p>您还没有登录，登录后可以领取新人红包、查看余额。</p>"
        "<button onclick=\"go('ioscallback://login')\">登录</button></div>\n";
    // The page tells the client at load time that no one is signed in, besides offering the
    // button.
    script += "go('ioscallback://login?status=nologin');\n";
    return page("我的", body, script);
  }
  // The share texts travel as a JSON object, so shareData reads them from SHARE and encodes them
  // with encodeURIComponent. They are never spliced into the script as text.
  const Json share = {{"title", "Mirthly送你一个新人红包"},
                      {"content", "我在Mirthly看笑话还能领红包，快来一起玩~"},
                      {"pic", base + "/images/jokeslogo.png"},
                      {"link", base + "/Invite?memberid=" + std::to_string(member->id)}};
  script += "var SHARE = " + scriptValue(share) + ";\n";
  script += R"js(
function shareData() {
  go('ioscallback://setShareData?share_title=' + encodeURIComponent(SHARE.title) +
     '&share_content=' + encodeURIComponent(SHARE.content) +
     '&share_pic=' + encodeURIComponent(SHARE.pic) + '&type=1' +
     '&share_link=' + encodeURIComponent(SHARE.link));
}
go('ioscallback://login?status=1');
)js";
  // The name and avatar address are escaped for HTML; the id and invite count are numbers turned
  // into text.
  body += "<div class=\"card\"><img src=\"" + escapeHtml(avatarUrl(member->icon, writer)) +
          "\" width=\"48\" height=\"48\"> <b>" + escapeHtml(member->name) +
          "</b>"
          "<p class=\"note\">ID " +
          std::to_string(member->id) +
          "</p></div>\n"
          "<div class=\"card\"><p>余额（元）</p><p class=\"figure\">" +
          moneyText(member->balance) + "</p><p>已邀请 " + std::to_string(member->inviteCount) +
          " 人</p></div>\n"
          "<button onclick=\"openPage(BASE + '/my/Invite')\">邀请好友赚红包</button>\n"
          "<button class=\"plain\" onclick=\"shareData()\">分享我的主页</button>\n"
          "<button class=\"plain\" onclick=\"go('ioscallback://LinkToweixin')\">绑定微信</button>\n"
          "<button class=\"plain\" onclick=\"openPage(BASE + '/about')\">关于我们</button>\n"
          "<button class=\"plain\" onclick=\"go('ioscallback://setting')\">设置</button>\n";
  return page("我的", body, script);
}

std::string WebPages::invitePage(const Member* member, const RecordWriter& writer) {
  const std::string base = writer.baseUrl();
  // Without a member the link carries memberid=0.
  const std::string link =
      base + "/Invite?memberid=" + (member ? std::to_string(member->id) : std::string("0"));
  const Json invite = {{"title", "Mirthly送你一个新人红包"},
                       {"content", "推荐一款看笑话的同时还能赚钱的笑话APP给你~"},
                       {"pic", base + "/images/jokeslogo.png"},
                       {"link", link},
                       {"card", base + "/upload/invite/card.png"}};
  std::string script =
      "var BASE = " + scriptValue(base) + ";\nvar INVITE = " + scriptValue(invite) + ";\n";
  script += R"js(
function sendInvite() {
  go('ioscallback://SendInvite?share_title=' + encodeURIComponent(INVITE.title) +
     '&share_content=' + encodeURIComponent(INVITE.content) +
     '&share_pic=' + encodeURIComponent(INVITE.pic) +
     '&share_link=' + encodeURIComponent(INVITE.link));
}
function copyLink() { go('ioscallback://copy?str=' + INVITE.link + '&tips=复制成功'); }
function saveCard() { go('ioscallback://saveImage?imageurl=' + INVITE.card); }
function SetOpenID(openid, unionid, key) {
  go(BASE + '/my/BindWeixin?openid=' + encodeURIComponent(openid) + '&unionid=' +
     encodeURIComponent(unionid) + '&key=' + encodeURIComponent(key));
}
)js";
  // In the detail button the "&amp;" is the HTML escape inside the onclick attribute; the script
  // receives "&".
  std::string body =
      "<div class=\"head\"><h1>邀请好友</h1></div>\n"
      "<div class=\"card\"><p>每邀请一位好友注册，你和好友都能领取现金红包。</p>"
      "<p class=\"note\">转给微信好友看，每阅读1次都有收益哦！</p>"
      "<img src=\"" +
      escapeHtml(invite["card"].get<std::string>()) +
      "\" width=\"180\"></div>\n"
      "<button onclick=\"sendInvite()\">分享邀请</button>\n"
      "<button class=\"plain\" onclick=\"copyLink()\">复制邀请链接</button>\n"
      "<button class=\"plain\" onclick=\"saveCard()\">保存邀请卡</button>\n"
      "<button class=\"plain\" onclick=\"go('ioscallback://LinkToweixin')\">绑定微信</button>\n"
      "<button class=\"plain\" onclick=\"go('ioscallback://Publish')\">发布段子</button>\n"
      "<button class=\"plain\" onclick=\"go('ioscallback://enterDetail?id=2001&amp;type=2')\">"
      "看看今天最火的段子</button>\n"
      "<button class=\"plain\" onclick=\"openPage(BASE + '/about')\">活动说明</button>\n"
      "<button class=\"plain\" "
      "onclick=\"go('ioscallback://closeCurrentWindow')\">返回首页</button>\n";
  return page("邀请好友", body, script);
}

std::string WebPages::aboutPage(const RecordWriter& writer, const std::string& version) {
  // BASE lets the about button open pages by full address, as the other pages do.
  std::string script = "var BASE = " + scriptValue(writer.baseUrl()) + ";\n";
  std::string body =
      "<div class=\"head\"><h1>关于我们</h1></div>\n"
      "<div class=\"card\"><img src=\"" +
      escapeHtml(writer.baseUrl()) +
      "/images/jokeslogo.png\" width=\"80\" height=\"80\">"
      "<p><b>Mirthly</b> 版本 " +
      escapeHtml(version) +
      "</p>"
      "<p>Mirthly 是一个看段子、趣图、搞笑视频和轻松文章的地方。每天更新，陪你笑一笑。</p>"
      "<p class=\"note\">本页面由演示服务器提供，所有内容均为演示内容。</p></div>\n"
      "<button class=\"plain\" "
      "onclick=\"go('ioscallback://closeCurrentWindow')\">返回首页</button>\n";
  return page("关于我们", body, script);
}

std::string WebPages::inviteLanding(const Member* inviter, const RecordWriter& writer) {
  // The name is escaped once here and inserted as it is below; a missing inviter gets a fixed
  // phrase instead.
  const std::string who = inviter ? escapeHtml(inviter->name) : std::string("你的好友");
  std::string body =
      "<div class=\"head\"><h1>Mirthly 新人红包</h1></div>\n"
      "<div class=\"card\"><p><b>" +
      who +
      "</b> 邀请你一起来 Mirthly 看笑话、领红包。</p>"
      "<img src=\"" +
      escapeHtml(writer.baseUrl()) +
      "/upload/invite/card.png\" width=\"180\">"
      "<p class=\"note\">下载 Mirthly，注册即可领取新人红包。</p></div>\n";
  // These pages have no script of their own, but page() still includes the bridge functions.
  return page("Mirthly 新人红包", body, "");
}

std::string WebPages::frontPage(const RecordWriter& writer) {
  std::string body =
      "<div class=\"head\"><h1>Mirthly</h1></div>\n"
      "<div class=\"card\"><img src=\"" +
      escapeHtml(writer.baseUrl()) +
      "/images/jokeslogo.png\" width=\"80\" height=\"80\">"
      "<p>看段子、趣图、搞笑视频和轻松文章，请打开 Mirthly 客户端。</p></div>\n";
  return page("Mirthly", body, "");
}

std::string WebPages::loginPage() {
  std::string body =
      "<div class=\"head\"><h1>登录</h1></div>\n"
      "<div class=\"card\"><p>请在 Mirthly 客户端中登录后再打开本页面。</p></div>\n";
  return page("登录", body, "");
}

// Both addresses are built from the base address and escaped as attribute values. The clip is
// found by the item's id and the poster is the item's image path.
std::string WebPages::videoPage(const ContentItem& item, const RecordWriter& writer) {
  // The clip fills the band on black, its still as the poster until the member taps it.
  std::string body =
      "<div style=\"background:#000000\"><video src=\"" +
      escapeHtml(writer.baseUrl() + "/video/clip/" + std::to_string(item.id) + ".webm") +
      "\" poster=\"" + escapeHtml(writer.baseUrl() + item.image) +
      "\" style=\"display:block;width:100%;height:100vh\" controls></video></div>\n";
  return page(item.text, body, "");
}

std::string WebPages::sharePage(const ContentItem& item, const RecordWriter& writer) {
  std::string body = "<div class=\"head\"><h1>Mirthly</h1></div>\n<div class=\"card\">";
  // Jokes show only their text. Pictures and videos add an image from the item's image path under
  // the base address. Articles use their text as a heading, followed by their expanded body.
  switch (item.type) {
    case ContentType::Joke:
      body += "<p>" + escapeHtml(item.text) + "</p>";
      break;
    case ContentType::Picture:
    case ContentType::Video:  // the video's cover
      body += "<p>" + escapeHtml(item.text) + "</p><img src=\"" +
              escapeHtml(writer.baseUrl() + item.image) + "\">";
      break;
    case ContentType::Article:
      // Article bodies are the site's own HTML.
      body += "<h2>" + escapeHtml(item.text) + "</h2>" + writer.expand(item.body);
      break;
  }
  body += "<p class=\"note\">来自 Mirthly，打开客户端看更多。</p></div>\n";
  return page(item.text, body, "");
}

std::string WebPages::notFound() {
  // The body is fixed text, so no head band or escaping is needed.
  return page("页面不存在", "<div class=\"card\"><p>页面不存在或已删除。</p></div>", "");
}

}  // namespace mirthly::server
