/*
 * Registers the account routes as POST handlers. They cover sign-in by WeChat or phone, SMS codes,
 * registration, password reset, member info, terminal registration and the new-member reward. Each
 * handler reads form fields from the exchange, reads or changes `state.members`, and answers with
 * status "y" or "n" and a message. `updateTerminal` also answers "o". Successful sign-in and
 * registration call `ex.signIn` before answering with the member's figures.
 */
#include "server/AccountRoutes.h"

#include "server/ApiExchange.h"

namespace mirthly::server {

namespace {

// The answer of every successful sign-in and registration: the member's figures at top level.
void answerSignedIn(ApiExchange& ex, const Member& member, const std::string& info) {
  ex.replyStatus("y", info, ex.writer().memberFigures(member));
}

bool isHttpAddress(const std::string& url) {
  // `rfind` from position 0 is a prefix test, so only http or https addresses are kept as the
  // icon; any other value leaves the icon as `create` set it.
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

// /Login/App
void weChatSignIn(ApiExchange& ex, ServerState& state) {
  const std::string openid = ex.form("openid");
  const std::string unionid = ex.form("unionid");
  if (openid.empty() || unionid.empty()) {
    ex.replyStatus("n", "微信授权信息不完整");
    return;
  }
  // A member is matched only when the openid and the unionid both agree.
  const Member* member = state.members.findByWeChat(openid, unionid);
  if (!member) {
    // A WeChat user seen for the first time becomes a member.
    std::string name = ex.form("nickname");
    // An empty nickname falls back to a fixed default name.
    if (name.empty()) name = "微信用户";
    Member& created = state.members.create(name);
    created.openid = openid;
    created.unionid = unionid;
    const std::string icon = ex.form("icon");
    if (isHttpAddress(icon)) created.icon = icon;
    member = &created;
  }
  ex.signIn(member->id);
  answerSignedIn(ex, *member, "登录成功");
}

// /Login/MobileLogin
void phoneSignIn(ApiExchange& ex, ServerState& state) {
  const Member* member = state.members.authenticate(ex.form("phone"), ex.form("pwd"));
  if (!member) {
    ex.replyStatus("n", "手机号或密码错误");
    return;
  }
  ex.signIn(member->id);
  answerSignedIn(ex, *member, "登录成功");
}

// /Login/SendValidCode
void sendCode(ApiExchange& ex, ServerState& state) {
  const std::string phone = ex.form("phone");
  // A missing or unparsable type reads as 0.
  const long long purpose = ex.integer("type", 0);
  if (!MemberDirectory::isValidPhone(phone)) {
    ex.replyStatus("n", "手机号码格式不正确");
    return;
  }
  const bool registered = state.members.findByPhone(phone) != nullptr;
  // The phone-format check comes first, then the two purpose-specific checks; any purpose other
  // than the two known ones falls through to the "参数错误" answer.
  if (purpose == MemberDirectory::kRegistration && registered) {
    ex.replyStatus("n", "该手机号已注册");
    return;
  }
  if (purpose == MemberDirectory::kPasswordReset && !registered) {
    ex.replyStatus("n", "该手机号尚未注册");
    return;
  }
  if (purpose != MemberDirectory::kRegistration && purpose != MemberDirectory::kPasswordReset) {
    ex.replyStatus("n", "参数错误");
    return;
  }
  // The checks above leave only the two known purposes, so the narrowing to int keeps the value.
  const std::string code = state.members.issueCode(phone, static_cast<int>(purpose));
  // The demo has no SMS gateway: the console is where the code is delivered.
  state.say("SMS to " + phone + ": 验证码 " + code);
  ex.replyStatus("y", "验证码已发送");
}

// /Login/GoRegister
void registerMember(ApiExchange& ex, ServerState& state) {
  const std::string name = ex.form("nickname");
  const std::string password = ex.form("password");
  const std::string phone = ex.form("phone");
  const std::string code = ex.form("validcode");
  if (name.empty() || password.empty() || phone.empty() || code.empty()) {
    ex.replyStatus("n", "请将信息填写完整");
    return;
  }
  if (!MemberDirectory::isValidPhone(phone)) {
    ex.replyStatus("n", "手机号码格式不正确");
    return;
  }
  // The phone is checked again here because it may have been registered after the code was sent.
  if (state.members.findByPhone(phone)) {
    ex.replyStatus("n", "该手机号已注册");
    return;
  }
  if (!state.members.consumeCode(phone, MemberDirectory::kRegistration, code)) {
    ex.replyStatus("n", "验证码错误");
    return;
  }
  Member& member = state.members.create(name);
  member.phone = phone;
  member.password = password;
  ex.signIn(member.id);
  answerSignedIn(ex, member, "注册成功");
}

// /Login/ForgetPassword
void resetPassword(ApiExchange& ex, ServerState& state) {
  const std::string phone = ex.form("phone");
  const std::string password = ex.form("password");
  const std::string code = ex.form("validcode");
  if (phone.empty() || password.empty() || code.empty()) {
    ex.replyStatus("n", "请将信息填写完整");
    return;
  }
  const Member* found = state.members.findByPhone(phone);
  if (!found) {
    ex.replyStatus("n", "该手机号尚未注册");
    return;
  }
  if (!state.members.consumeCode(phone, MemberDirectory::kPasswordReset, code)) {
    ex.replyStatus("n", "验证码错误");
    return;
  }
  // `findByPhone` gives a const pointer, so the member is fetched again by id to change the
  // password.
  state.members.findMutable(found->id)->password = password;
  ex.replyStatus("y", "密码修改成功，请重新登录");
}

// /Info/GetCurrMemberInfo
void memberInfo(ApiExchange& ex, ServerState& /*state*/) {
  const Member* member = ex.member();
  if (!member) {
    ex.replyStatus("n", "请先登录");
    return;
  }
  ex.replyStatus("y", "", {{"Member", ex.writer().memberFigures(*member)}});
}

// /Info/IsGetHongbao
void rewardTaken(ApiExchange& ex, ServerState& /*state*/) {
  const Member* member = ex.member();
  // A signed-out caller still gets status "y", with IsGet false.
  ex.replyStatus("y", "", {{"IsGet", member != nullptr && member->isGet}});
}

// /Info/UpdateTerminalInfo
void updateTerminal(ApiExchange& ex, ServerState& state) {
  const std::string terminal = ex.form("terminalID");
  if (terminal.empty()) {
    ex.replyStatus("n", "参数错误");
    return;
  }
  // "o" marks a terminal the server has seen before.
  const bool known = state.members.registerTerminal(terminal);
  // "o" answers a terminal that `registerTerminal` reports as already known; a new one gets "y".
  ex.replyStatus(known ? "o" : "y", "");
}

// /Info/GetMyReward
void takeReward(ApiExchange& ex, ServerState& state) {
  // The mutable record is looked up by id only when the exchange has a signed-in member.
  Member* member = ex.member() ? state.members.findMutable(ex.memberId()) : nullptr;
  if (!member) {
    ex.replyStatus("n", "请先登录", {{"InviteIncome", 0}});
    return;
  }
  if (member->isGet) {
    ex.replyStatus("n", "新人红包已领取", {{"InviteIncome", 0}});
    return;
  }
  const double reward = RecordWriter::money(state.site.newMemberReward);
  // The flag is set with the payout, so the check above refuses any later request and each member
  // is paid once.
  member->isGet = true;
  member->balance += reward;
  ex.replyStatus("y", "领取成功", {{"InviteIncome", reward}});
}

}  // namespace

// Every handler gets the state on each call, so the state passed here is not needed.
void AccountRoutes::install(RouteTable& routes, ServerState& /*state*/) {
  routes.post("/Login/App", weChatSignIn);
  routes.post("/Login/MobileLogin", phoneSignIn);
  routes.post("/Login/SendValidCode", sendCode);
  routes.post("/Login/GoRegister", registerMember);
  routes.post("/Login/ForgetPassword", resetPassword);
  routes.post("/Info/GetCurrMemberInfo", memberInfo);
  routes.post("/Info/IsGetHongbao", rewardTaken);
  routes.post("/Info/UpdateTerminalInfo", updateTerminal);
  routes.post("/Info/GetMyReward", takeReward);
}

}  // namespace mirthly::server
