// Sign-in, registration with SMS codes, password reset, member figures and the red packet.

#include "ServerTestSupport.h"

namespace mirthly::server::testing {
namespace {

using AccountEndpointsTest = DemoServerTest;

// Reads the code the demo server recorded for `phone` from its /__sms route. Returns an empty
// string when the request fails or answers other than 200.
std::string smsCode(ApiClient& api, const std::string& phone) {
  auto result = api.get("/__sms?phone=" + phone);
  if (!result || result->status != 200) return {};
  return Json::parse(result->body)["code"];
}

TEST_F(AccountEndpointsTest, PhoneSignInAnswersTheFiguresAndOpensASession) {
  // A wrong password gets "n" with a non-empty reason. With no session, the member query is
  // refused too.
  const Json wrong =
      api.post("/Login/MobileLogin", {{"phone", kDemoPhone}, {"pwd", "wrong"}, {"key", "1"}});
  EXPECT_EQ(wrong["Status"], "n");
  EXPECT_FALSE(wrong["Info"].get<std::string>().empty());
  EXPECT_EQ(api.post("/Info/GetCurrMemberInfo")["Status"], "n");

  const Json answer = api.signIn(kDemoPhone, kDemoPassword);
  EXPECT_EQ(answer["ID"], 101);
  EXPECT_EQ(answer["Name"], "演示用户小明");
  EXPECT_TRUE(answer["Balance"].is_number());
  EXPECT_TRUE(answer["InviteCount"].is_number());
  EXPECT_FALSE(answer["Info"].get<std::string>().empty());
  // A successful sign-in leaves a session cookie on the client, which the member query below
  // relies on.
  ASSERT_FALSE(api.sessionCookie().empty());

  const Json member = api.post("/Info/GetCurrMemberInfo");
  EXPECT_EQ(member["Status"], "y");
  EXPECT_EQ(member["Member"]["ID"], 101);
  EXPECT_EQ(member["Member"]["Name"], "演示用户小明");
  // The password never comes back in any answer.
  EXPECT_EQ(member.dump().find(kDemoPassword), std::string::npos);
}

TEST_F(AccountEndpointsTest, SignInIssuesAFreshSessionCookie) {
  // Even a request made while signed out opens a session and sets a cookie.
  api.post("/Info/Like", {{"id", "2001"}, {"type", "2"}});  // an anonymous session
  const std::string anonymous = api.sessionCookie();
  ASSERT_FALSE(anonymous.empty());
  api.signIn(kDemoPhone, kDemoPassword);
  EXPECT_NE(api.sessionCookie(), anonymous);
  // The session id from before the sign-in did not gain the member.
  httplib::Client raw("127.0.0.1", server.port());
  // The pre-sign-in cookie is sent by hand on a separate client. It must not be tied to the member
  // afterwards.
  auto result = raw.Post("/Info/GetCurrMemberInfo", {{"Cookie", anonymous}}, "",
                         "application/x-www-form-urlencoded");
  ASSERT_TRUE(result);
  EXPECT_EQ(Json::parse(result->body)["Status"], "n");
}

TEST_F(AccountEndpointsTest, RegistrationNeedsTheCodeSentToThePhone) {
  const std::string phone = "13912345678";
  // Too short a phone number gets no code.
  EXPECT_EQ(api.post("/Login/SendValidCode", {{"phone", "1234"}, {"type", "1"}})["Status"], "n");
  EXPECT_EQ(api.post("/Login/SendValidCode", {{"phone", kDemoPhone}, {"type", "1"}})["Status"], "n")
      << "a registered phone gets no registration code";
  const Json sent = api.post("/Login/SendValidCode", {{"phone", phone}, {"type", "1"}});
  EXPECT_EQ(sent["Status"], "y");
  EXPECT_FALSE(sent["Info"].get<std::string>().empty());
  const std::string code = smsCode(api, phone);
  ASSERT_EQ(code.size(), 6u);
  // The code read through the test route matches the one the server keeps for that phone.
  EXPECT_EQ(server.lastSmsCode(phone), code);

  // `validcode` is fourth, at index 3, and is set to a code surely different from the real one:
  // "111111" if the real one is "000000", otherwise "000000".
  Form form = {{"nickname", "新朋友"},
               {"password", "secret9"},
               {"phone", phone},
               {"validcode", code == "000000" ? "111111" : "000000"}};
  EXPECT_EQ(api.post("/Login/GoRegister", form)["Status"], "n");
  // Index 3 is `validcode`; the real code now replaces the wrong one.
  form[3].second = code;
  const Json registered = api.post("/Login/GoRegister", form);
  ASSERT_EQ(registered["Status"], "y") << registered.dump();
  EXPECT_EQ(registered["Name"], "新朋友");
  // A new member starts with no balance and no invites.
  EXPECT_EQ(registered["Balance"], 0);
  EXPECT_EQ(registered["InviteCount"], 0);
  EXPECT_EQ(api.post("/Info/GetCurrMemberInfo")["Member"]["ID"], registered["ID"]);

  // The code is used up, the phone taken, and the new password works.
  ApiClient other(server.port());
  // A second client replaying the same form is refused: the code has been used and the phone is
  // taken.
  EXPECT_EQ(other.post("/Login/GoRegister", form)["Status"], "n");
  other.signIn(phone, "secret9");
  // A form with only a phone is refused.
  EXPECT_EQ(api.post("/Login/GoRegister", {{"phone", phone}})["Status"], "n");
}

TEST_F(AccountEndpointsTest, PasswordResetNeedsAResetCode) {
  // Type "2" asks for a reset code, which only a registered phone gets.
  EXPECT_EQ(api.post("/Login/SendValidCode", {{"phone", "13999999999"}, {"type", "2"}})["Status"],
            "n")
      << "an unknown phone gets no reset code";
  ASSERT_EQ(api.post("/Login/SendValidCode", {{"phone", kDemoPhone}, {"type", "2"}})["Status"],
            "y");
  const std::string code = smsCode(api, kDemoPhone);
  // The wrong code changes nothing.
  EXPECT_EQ(
      api.post("/Login/ForgetPassword",
               {{"phone", kDemoPhone}, {"password", "fresh123"}, {"validcode", "x"}})["Status"],
      "n");
  // After the wrong-code attempt, the old password still signs in.
  api.signIn(kDemoPhone, kDemoPassword);
  const Json reset =
      api.post("/Login/ForgetPassword",
               {{"phone", kDemoPhone}, {"password", "fresh123"}, {"validcode", code}});
  EXPECT_EQ(reset["Status"], "y");
  // After the reset, the old password is refused and the new one signs in.
  EXPECT_EQ(
      api.post("/Login/MobileLogin", {{"phone", kDemoPhone}, {"pwd", kDemoPassword}})["Status"],
      "n");
  api.signIn(kDemoPhone, "fresh123");
}

TEST_F(AccountEndpointsTest, WeChatSignInFindsTheBoundMemberOrMakesOne) {
  // This openid and unionid pair is already bound to member 103. The other fields do not change
  // which member is found.
  const Form known = {{"openid", "oMirthlyDemoOpenId0001"},
                      {"unionid", "oMirthlyDemoUnionId0001"},
                      {"key", "1"},
                      {"terminalid", "T"},
                      {"nickname", "whatever"},
                      {"icon", ""},
                      {"by", "225"},
                      {"reurl", "x"},
                      {"TerminalType", "Simulator"}};
  const Json bound = api.post("/Login/App", known);
  EXPECT_EQ(bound["Status"], "y");
  EXPECT_EQ(bound["ID"], 103);
  // The member the WeChat stand-in's demo user is: the same name as its nickname, so a member's
  // own comments carry the name they signed in with.
  EXPECT_EQ(bound["Name"], "演示用户");

  // A fresh client with an unknown identity makes a new member named after its nickname.
  ApiClient fresh(server.port());
  const Json created = fresh.post("/Login/App", {{"openid", "oNew"},
                                                 {"unionid", "uNew"},
                                                 {"nickname", "新来的"},
                                                 {"icon", "http://example.invalid/a.png"}});
  EXPECT_EQ(created["Status"], "y");
  EXPECT_EQ(created["Name"], "新来的");
  EXPECT_GT(created["ID"].get<long long>(), 114);
  // The same identity signs in to the same member.
  EXPECT_EQ(
      ApiClient(server.port()).post("/Login/App", {{"openid", "oNew"}, {"unionid", "uNew"}})["ID"],
      created["ID"]);
  // An openid without a unionid is refused.
  EXPECT_EQ(api.post("/Login/App", {{"openid", "only"}})["Status"], "n");
}

TEST_F(AccountEndpointsTest, NewMemberRedPacketIsTakenOnce) {
  // Signed out, the packet reads as not taken and cannot be claimed.
  EXPECT_EQ(api.post("/Info/IsGetHongbao")["IsGet"], false);
  EXPECT_EQ(api.post("/Info/GetMyReward", {{"key", "1"}})["Status"], "n");

  const double balance = api.signIn(kDemoPhone, kDemoPassword)["Balance"];
  EXPECT_EQ(api.post("/Info/IsGetHongbao")["IsGet"], false);
  const Json reward = api.post("/Info/GetMyReward", {{"key", "1"}});
  EXPECT_EQ(reward["Status"], "y");
  // Claiming credits 0.5 to the balance and marks the packet as taken. A second claim is refused.
  EXPECT_DOUBLE_EQ(reward["InviteIncome"].get<double>(), 0.5);
  EXPECT_EQ(api.post("/Info/IsGetHongbao")["IsGet"], true);
  EXPECT_DOUBLE_EQ(api.post("/Info/GetCurrMemberInfo")["Member"]["Balance"].get<double>(),
                   balance + 0.5);
  EXPECT_EQ(api.post("/Info/GetMyReward", {{"key", "1"}})["Status"], "n");

  ApiClient rewarded(server.port());
  rewarded.signIn(kRewardedPhone, kRewardedPassword);
  // This member had already taken the packet before the test.
  EXPECT_EQ(rewarded.post("/Info/IsGetHongbao")["IsGet"], true);
}

TEST_F(AccountEndpointsTest, TerminalsAreKnownFromTheirSecondReport) {
  const Form form = {{"terminalID", "AAAA-BBBB"}, {"terminalType", "iPhone 6"}, {"key", "1"}};
  // The first report of a terminal answers "y" and a repeat answers "o". An empty terminal ID
  // answers "n".
  EXPECT_EQ(api.post("/Info/UpdateTerminalInfo", form)["Status"], "y");
  EXPECT_EQ(api.post("/Info/UpdateTerminalInfo", form)["Status"], "o");
  EXPECT_EQ(api.post("/Info/UpdateTerminalInfo", {{"terminalID", ""}})["Status"], "n");
}

}  // namespace
}  // namespace mirthly::server::testing
