/*
 * Turns a web view navigation into a BridgeCommand. parse percent-decodes the whole address once
 * and picks the command set by navigation type and page. Each set's matcher tests the decoded text
 * against fixed prefixes in order and hands a match to a helper that cuts out its parameters. A
 * helper returns a Malformed command when a cut or a value fails, while nullopt means the text is
 * no command. Only open reads the raw address, so escapes inside the page address survive the "&"
 * split.
 */
#include "account/BridgeCommand.h"

#include <cctype>
#include <vector>

#include "kit/foundation/Strings.h"

namespace mirthly {

namespace {

using Kind = BridgeCommand::Kind;

constexpr std::string_view kCopy = "ioscallback://copy?str=";
constexpr std::string_view kSendInvite = "ioscallback://SendInvite?";
constexpr std::string_view kClose = "ioscallback://closeCurrentWindow";
constexpr std::string_view kLinkToweixin = "ioscallback://LinkToweixin";
constexpr std::string_view kSaveImage = "ioscallback://saveImage?imageurl=";
constexpr std::string_view kPublish = "ioscallback://Publish";
constexpr std::string_view kOpen = "ioscallback://open?";
constexpr std::string_view kEnterDetail = "ioscallback://enterDetail?";
constexpr std::string_view kSetShareData = "ioscallback://setShareData?";
constexpr std::string_view kLoginStatus = "ioscallback://login?status";
constexpr std::string_view kSetting = "ioscallback://setting";
constexpr std::string_view kLogin = "ioscallback://login";
constexpr std::string_view kRefreshErrorPage = "ioscallback://RefreshErrorPage";

// The fixed cuts: "open?" and "enterDetail?" are followed by a key of four ("url=") and three
// ("id=") characters, the part after the first "&" by one of five ("tips=", "type=").
constexpr size_t kOpenCut = 23;
constexpr size_t kEnterDetailCut = 29;
constexpr size_t kSecondPartCut = 5;

// Every other field keeps its default: empty texts, nullopt share values, signedIn false.
BridgeCommand make(Kind kind) {
  BridgeCommand command;
  command.kind = kind;
  return command;
}

BridgeCommand malformed() { return make(Kind::Malformed); }

// `text` less its first `units` characters; nullopt when it is shorter.
std::optional<std::string> cut(std::string_view text, size_t units) {
  // A text exactly `units` long gives an empty string, not nullopt; callers that need a value test
  // for empty themselves.
  if (kit::utf16Length(text) < units) return std::nullopt;
  return kit::utf16SubstringFrom(text, units);
}

BridgeShareValues shareValues(std::string_view rest, bool withType) {
  BridgeShareValues values;
  for (const std::string& part : kit::split(rest, "&")) {
    const std::string_view p(part);
    // A key given twice takes the last value.
    if (kit::hasPrefix(p, "share_title=")) {
      values.title = std::string(p.substr(12));
    } else if (kit::hasPrefix(p, "share_content=")) {
      values.content = std::string(p.substr(14));
    } else if (kit::hasPrefix(p, "share_pic=")) {
      values.pic = std::string(p.substr(10));
    } else if (withType && kit::hasPrefix(p, "type=")) {
      values.type = std::string(p.substr(5));
    } else if (kit::hasPrefix(p, "share_link=")) {
      values.link = std::string(p.substr(11));
    }
  }
  return values;
}

BridgeCommand copy(std::string_view text) {
  // The split runs on the decoded text, so the copied text ends at its first "&". The part after
  // it must hold at least the five characters of "tips=". Example: "...copy?str=abc&tips=Done"
  // gives text "abc" and tip "Done".
  const std::vector<std::string> parts = kit::split(text, "&");
  if (parts.size() < 2) return malformed();
  const std::optional<std::string> tip = cut(parts[1], kSecondPartCut);
  if (!tip) return malformed();
  BridgeCommand command = make(Kind::Copy);
  // parts[0] is at least kCopy long: copy runs only after the prefix test, and the prefix holds no
  // "&".
  command.text = parts[0].substr(kCopy.size());
  command.tip = *tip;
  return command;
}

BridgeCommand open(std::string_view url) {
  // Cut from the address as it came: an encoded page address may hold "%26" and "%3F".
  const std::vector<std::string> parts = kit::split(url, "&");
  const std::optional<std::string> encoded = cut(parts[0], kOpenCut);
  if (!encoded) return malformed();
  const std::optional<std::string> address = kit::percentDecode(*encoded);
  // An empty address after "url=" refuses the navigation rather than opening nothing.
  if (!address || address->empty()) return malformed();
  BridgeCommand command = make(Kind::Open);
  command.text = *address;
  return command;
}

BridgeCommand enterDetail(std::string_view text) {
  const std::vector<std::string> parts = kit::split(text, "&");
  if (parts.size() < 2) return malformed();
  const std::optional<std::string> idText = cut(parts[0], kEnterDetailCut);
  const std::optional<std::string> type = cut(parts[1], kSecondPartCut);
  if (!idText || !type || type->empty()) return malformed();
  // The id's integer value, as a number reads from the front of a text; no digits, no item.
  std::string_view digits(*idText);
  while (!digits.empty() && (digits.front() == ' ' || digits.front() == '\t'))
    digits.remove_prefix(1);
  bool negative = false;
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  size_t n = 0;
  while (n < digits.size() && n < 18 && std::isdigit(static_cast<unsigned char>(digits[n]))) ++n;
  // A leading "-", or no digit at all, makes the command Malformed.
  if (n == 0 || negative) return malformed();
  BridgeCommand command = make(Kind::EnterDetail);
  command.text = std::to_string(std::stoll(std::string(digits.substr(0, n))));
  command.tip = *type;
  return command;
}

BridgeCommand loginStatus(std::string_view text) {
  // Only pages of the API host reach here: "=nologin" (with anything after it) signs the client
  // out, any other text in.
  BridgeCommand command = make(Kind::LoginStatus);
  // Example: "...login?status=nologin" gives signedIn false; "...login?status=1" or a bare
  // "...login?status" gives true.
  command.signedIn = !kit::hasPrefix(text.substr(kLoginStatus.size()), "=nologin");
  return command;
}

std::optional<BridgeCommand> webPageCommand(std::string_view text, std::string_view url) {
  if (kit::hasPrefix(text, kCopy)) return copy(text);
  if (kit::hasPrefix(text, kSendInvite)) {
    BridgeCommand command = make(Kind::SendInvite);
    command.share = shareValues(text.substr(kSendInvite.size()), /*withType=*/false);
    return command;
  }
  // Close, LinkToweixin and Publish match only the exact text; any suffix makes them no command.
  if (text == kClose) return make(Kind::CloseCurrentWindow);
  if (text == kLinkToweixin) return make(Kind::LinkToweixin);
  if (kit::hasPrefix(text, kSaveImage)) {
    BridgeCommand command = make(Kind::SaveImage);
    command.text = std::string(text.substr(kSaveImage.size()));
    if (command.text.empty()) return malformed();
    return command;
  }
  if (text == kPublish) return make(Kind::Publish);
  // open gets the raw url, not the decoded text, so its own decode runs only on the cut remainder.
  if (kit::hasPrefix(text, kOpen)) return open(url);
  if (kit::hasPrefix(text, kEnterDetail)) return enterDetail(text);
  return std::nullopt;
}

std::optional<BridgeCommand> myPageCommand(std::string_view text, std::string_view url) {
  if (kit::hasPrefix(text, kOpen)) return open(url);
  if (kit::hasPrefix(text, kSetShareData)) {
    BridgeCommand command = make(Kind::SetShareData);
    command.share = shareValues(text.substr(kSetShareData.size()), /*withType=*/true);
    return command;
  }
  if (kit::hasPrefix(text, kLoginStatus)) return loginStatus(text);
  if (kit::hasPrefix(text, kSetting)) return make(Kind::Setting);
  if (text == kLinkToweixin) return make(Kind::LinkToweixin);
  if (text == kLogin) return make(Kind::Login);
  return std::nullopt;
}

}  // namespace

std::optional<BridgeCommand> BridgeCommand::parse(BridgePage page, std::string_view url,
                                                  kit::WebViewNavigationType type) {
  // An address whose escapes cannot be decoded is let through as no command.
  const std::optional<std::string> decoded = kit::percentDecode(url);
  if (!decoded) return std::nullopt;
  const std::string_view text(*decoded);
  switch (type) {
    case kit::WebViewNavigationType::Other:
      return page == BridgePage::Web ? webPageCommand(text, url) : myPageCommand(text, url);
    // On either page kind, a link click is a command only as the offline page's retry; every other
    // navigation type runs nothing.
    case kit::WebViewNavigationType::LinkClicked:
      if (text == kRefreshErrorPage) return make(Kind::RefreshErrorPage);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace mirthly
