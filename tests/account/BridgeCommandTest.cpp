// Reading a hosted page's "ioscallback://" navigations: which command each page kind takes, in
// which order, how values are cut out, and that a short, malformed or undecodable address never
// runs anything.

#include <gtest/gtest.h>

#include <string>

#include "account/BridgeCommand.h"

namespace mirthly {
namespace {

using Kind = BridgeCommand::Kind;
using Nav = kit::WebViewNavigationType;

// One row of the table: a page kind, a navigation type and an address, and what parsing must give.
struct Case {
  // Shown through SCOPED_TRACE, so a failure names its row.
  const char* name;
  BridgePage page;
  Nav type;
  std::string url;
  // nullopt: no command, the navigation goes on.
  std::optional<Kind> kind;
  std::string text = "";
  std::string tip = "";
};

TEST(BridgeCommandTest, ReadsEachCommandOfEachPageAndRefusesWhatCannotRun) {
  const BridgePage W = BridgePage::Web;
  const BridgePage M = BridgePage::My;
  // The rows pin down several parsing rules. After "&", the tip skips exactly five characters:
  // "&12345Done" gives "Done", while "&tip" is too short. An address of 28 characters or fewer for
  // enterDetail is Malformed. The id is read as leading digits: "0042abc" gives "42". An
  // undecodable escape yields no command at all, not Malformed. Exact commands such as login
  // reject any suffix, while setting accepts one.
  const Case cases[] = {
      // The web page's rows.
      {"copy", W, Nav::Other, "ioscallback://copy?str=abc&tips=Done", Kind::Copy, "abc", "Done"},
      {"copy, escaped", W, Nav::Other, "ioscallback://copy?str=%E4%BD%A0&tips=%E5%A5%BD",
       Kind::Copy, "你", "好"},
      {"copy, any five characters", W, Nav::Other, "ioscallback://copy?str=abc&12345Done",
       Kind::Copy, "abc", "Done"},
      {"copy, no tip part", W, Nav::Other, "ioscallback://copy?str=abc", Kind::Malformed},
      {"copy, tip part too short", W, Nav::Other, "ioscallback://copy?str=abc&tip",
       Kind::Malformed},
      {"close", W, Nav::Other, "ioscallback://closeCurrentWindow", Kind::CloseCurrentWindow},
      {"close with a suffix", W, Nav::Other, "ioscallback://closeCurrentWindowX", std::nullopt},
      {"bind", W, Nav::Other, "ioscallback://LinkToweixin", Kind::LinkToweixin},
      {"save", W, Nav::Other, "ioscallback://saveImage?imageurl=http://h/a.png?x=1&y=2",
       Kind::SaveImage, "http://h/a.png?x=1&y=2"},
      {"save, no address", W, Nav::Other, "ioscallback://saveImage?imageurl=", Kind::Malformed},
      {"publish", W, Nav::Other, "ioscallback://Publish", Kind::Publish},
      {"open", W, Nav::Other, "ioscallback://open?url=http%3A%2F%2Fh%2Fabout%3Fa%3D1%26b%3D2",
       Kind::Open, "http://h/about?a=1&b=2"},
      {"open, a raw & cuts the address", W, Nav::Other, "ioscallback://open?url=http://h/x?a=1&b=2",
       Kind::Open, "http://h/x?a=1"},
      {"open, too short", W, Nav::Other, "ioscallback://open?ur", Kind::Malformed},
      {"open, nothing after the key", W, Nav::Other, "ioscallback://open?url=", Kind::Malformed},
      {"open, bad escape in the address", W, Nav::Other,
       "ioscallback://open?url=http%3A%2F%2Fh%2F%25%2", std::nullopt},
      {"detail", W, Nav::Other, "ioscallback://enterDetail?id=123&type=2", Kind::EnterDetail, "123",
       "2"},
      {"detail, id read as a number", W, Nav::Other, "ioscallback://enterDetail?id=0042abc&type=1",
       Kind::EnterDetail, "42", "1"},
      {"detail, 28 characters", W, Nav::Other, "ioscallback://enterDetail?id", Kind::Malformed},
      {"detail, no type part", W, Nav::Other, "ioscallback://enterDetail?id=123", Kind::Malformed},
      {"detail, no digits", W, Nav::Other, "ioscallback://enterDetail?id=abc&type=2",
       Kind::Malformed},
      {"detail, empty type", W, Nav::Other,
       "ioscallback://enterDetail?id=5&type=", Kind::Malformed},
      // Commands of the other page go on to the web view.
      {"my page's command on the web page", W, Nav::Other, "ioscallback://setting", std::nullopt},
      {"web page's command on the my page", M, Nav::Other, "ioscallback://copy?str=a&tips=b",
       std::nullopt},
      // The "my" page's rows.
      {"my open", M, Nav::Other, "ioscallback://open?url=http%3A%2F%2Fh%2Fmy%2FInvite", Kind::Open,
       "http://h/my/Invite"},
      {"setting", M, Nav::Other, "ioscallback://setting", Kind::Setting},
      {"setting, any suffix", M, Nav::Other, "ioscallback://settings?x=1", Kind::Setting},
      {"login card", M, Nav::Other, "ioscallback://login", Kind::Login},
      {"login with a suffix", M, Nav::Other, "ioscallback://loginX", std::nullopt},
      {"signed out", M, Nav::Other, "ioscallback://login?status=nologin", Kind::LoginStatus},
      {"status, no value", M, Nav::Other, "ioscallback://login?status=", Kind::LoginStatus},
      {"status, no =", M, Nav::Other, "ioscallback://login?statusXYZ", Kind::LoginStatus},
      {"status, a second key", M, Nav::Other, "ioscallback://login?status=1&a=b",
       Kind::LoginStatus},
      {"bind on the my page", M, Nav::Other, "ioscallback://LinkToweixin", Kind::LinkToweixin},
      // Navigation types: commands come from script; only the retry is a link.
      {"copy as a link", W, Nav::LinkClicked, "ioscallback://copy?str=abc&tips=Done", std::nullopt},
      {"retry as a link", W, Nav::LinkClicked, "ioscallback://RefreshErrorPage",
       Kind::RefreshErrorPage},
      {"retry as a link, my page", M, Nav::LinkClicked, "ioscallback://RefreshErrorPage",
       Kind::RefreshErrorPage},
      {"retry from script", W, Nav::Other, "ioscallback://RefreshErrorPage", std::nullopt},
      {"retry as a reload", W, Nav::Reload, "ioscallback://RefreshErrorPage", std::nullopt},
      // Addresses that are no command.
      {"bad escape", W, Nav::Other, "ioscallback://copy?str=%G1&tips=Done", std::nullopt},
      {"an ordinary page", W, Nav::Other, "http://h/about", std::nullopt},
      {"the prefix alone", M, Nav::Other, "ioscallback://", std::nullopt},
  };
  // ASSERT inside the loop ends the whole test at the first row whose presence of a command
  // differs.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<BridgeCommand> command = BridgeCommand::parse(c.page, c.url, c.type);
    ASSERT_EQ(command.has_value(), c.kind.has_value());
    // No command: the navigation goes on, and there is nothing else to compare.
    if (!command) continue;
    EXPECT_EQ(command->kind, *c.kind);
    // A Malformed command carries no values to check.
    if (command->kind == Kind::Malformed) continue;
    if (!c.text.empty()) {
      EXPECT_EQ(command->text, c.text);
    }
    if (!c.tip.empty()) {
      EXPECT_EQ(command->tip, c.tip);
    }
  }
}

// The signed-in flag is false only when the text after "status=" starts with "nologin", matched
// case-sensitively. "nologinX" and "nologin&x=1" sign out; "NOLOGIN", an empty value and a missing
// "=" all sign in.
TEST(BridgeCommandTest, NologinSignsOutAndAnyOtherStatusSignsIn) {
  const auto signedIn = [](const std::string& url) {
    const auto command = BridgeCommand::parse(BridgePage::My, url, Nav::Other);
    EXPECT_EQ(command->kind, Kind::LoginStatus) << url;
    return command->signedIn;
  };
  EXPECT_FALSE(signedIn("ioscallback://login?status=nologin"));
  EXPECT_FALSE(signedIn("ioscallback://login?status=nologinX"));
  EXPECT_FALSE(signedIn("ioscallback://login?status=nologin&x=1"));
  EXPECT_TRUE(signedIn("ioscallback://login?status=1"));
  EXPECT_TRUE(signedIn("ioscallback://login?status=yes"));
  EXPECT_TRUE(signedIn("ioscallback://login?status="));
  EXPECT_TRUE(signedIn("ioscallback://login?status"));
  EXPECT_TRUE(signedIn("ioscallback://login?statusnologin"));
  EXPECT_TRUE(signedIn("ioscallback://login?status=NOLOGIN"));
}

TEST(BridgeCommandTest, ShareValuesKeepWhatEachCommandCarries) {
  // "T%26" decodes to "T&" before splitting, so the first title becomes "T" plus an empty piece.
  // The later "share_title=T2" then replaces it. "junk" has no known key and is ignored. The link
  // keeps its "?m=1" because only "&" splits.
  const auto invite = BridgeCommand::parse(
      BridgePage::Web,
      "ioscallback://SendInvite?share_title=T%26&share_content=C&share_pic=http://h/p.png"
      "&share_link=http://h/i?m=1&share_title=T2&junk",
      Nav::Other);
  ASSERT_TRUE(invite);
  EXPECT_EQ(invite->kind, Kind::SendInvite);
  // Decoded first, then split: an encoded "&" splits too; a key given twice takes the last.
  EXPECT_EQ(invite->share.title, "T2");
  EXPECT_EQ(invite->share.content, "C");
  EXPECT_EQ(invite->share.pic, "http://h/p.png");
  EXPECT_EQ(invite->share.link, "http://h/i?m=1");
  // No type key was given, so the type stays an empty optional.
  EXPECT_FALSE(invite->share.type);

  // Keys that are absent stay unset, not empty strings; only the one given is filled.
  const auto partial =
      BridgeCommand::parse(BridgePage::Web, "ioscallback://SendInvite?share_content=X", Nav::Other);
  ASSERT_TRUE(partial);
  EXPECT_FALSE(partial->share.title);
  EXPECT_FALSE(partial->share.pic);
  EXPECT_EQ(partial->share.content, "X");

  // setShareData on the "my" page also carries a type.
  const auto data = BridgeCommand::parse(
      BridgePage::My, "ioscallback://setShareData?type=1&share_pic=p&share_link=l", Nav::Other);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->kind, Kind::SetShareData);
  EXPECT_EQ(data->share.type, "1");
  EXPECT_EQ(data->share.pic, "p");
  EXPECT_EQ(data->share.link, "l");
}

}  // namespace
}  // namespace mirthly
