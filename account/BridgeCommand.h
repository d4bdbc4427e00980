#pragma once
// A hosted page's "ioscallback://" navigation read as a client action. The pages ask by setting
// `location` from script (navigation type Other); only the offline page's retry comes as a link
// click. Each page kind has its own commands, tried in a fixed order, matched on the address
// with its percent escapes removed (the command text), by a begins-with or an equals test.
// Parameters are cut out by fixed character counts and "&" splits, as the pages write them.
//
// A command text that matches a command but is too short for its cuts, or carries a value that
// cannot be used, is Malformed: the navigation is refused and nothing runs. An address whose
// escapes cannot be decoded is no command at all.
//
// Whether the page may run commands at all (where it came from) is the screen's test, not this.

#include <optional>
#include <string>
#include <string_view>

#include "kit/web/WebViewDelegate.h"

namespace mirthly {

// The screens that read commands: the general web page and the member's "my" page.
enum class BridgePage { Web, My };

// The "&"-separated values of "SendInvite" and "setShareData"; a value absent from a command is
// nullopt (a later command then keeps the earlier one).
struct BridgeShareValues {
  std::optional<std::string> title;    // "share_title="
  std::optional<std::string> content;  // "share_content="
  std::optional<std::string> pic;      // "share_pic="
  std::optional<std::string> type;     // "type=" ("my" page only)
  std::optional<std::string> link;     // "share_link="
};

struct BridgeCommand {
  static constexpr std::string_view kScheme = "ioscallback://";

  enum class Kind {
    Copy,                // text → pasteboard, `tip` shown
    SendInvite,          // `share`
    CloseCurrentWindow,  //
    LinkToweixin,        //
    SaveImage,           // `text`: the picture address
    Publish,             //
    Open,                // `text`: the decoded page address
    EnterDetail,         // `text`: the id, `tip`: the ContentType
    SetShareData,        // `share`
    LoginStatus,         // `signedIn`
    Setting,             //
    Login,               //
    RefreshErrorPage,    //
    Malformed,           // matched a command but cannot run: refused, nothing happens
  };

  Kind kind = Kind::Malformed;
  std::string text;
  std::string tip;
  BridgeShareValues share;
  bool signedIn = false;

  // The command a navigation to `url` (as the web view asks, escapes and all) of type `type`
  // is on `page`; nullopt when it is none and the navigation goes on.
  static std::optional<BridgeCommand> parse(BridgePage page, std::string_view url,
                                            kit::WebViewNavigationType type);
};

}  // namespace mirthly
