// The demo server's readers of sign-in and registration fields: the input's lines are the
// fields of a form (phone, pwd, nickname, password, validcode, type, openid, unionid, icon)
// posted to the account route its first byte picks; a "validcode" of "*" stands for the last
// code sent to that phone, so registration and password resets get past the code. Every
// answer is JSON with a "Status", and the demo account signs in with its own password only.
// libFuzzer flags: -detect_leaks=0

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "DemoServerSession.h"
#include "server/DemoServer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const char* const kPaths[] = {"/Login/MobileLogin", "/Login/SendValidCode",
                                       "/Login/GoRegister",  "/Login/ForgetPassword",
                                       "/Login/App",         "/Info/GetCurrMemberInfo"};
  static const char* const kNames[] = {"phone", "pwd",    "nickname", "password", "validcode",
                                       "type",  "openid", "unionid",  "icon"};
  const std::string path = kPaths[data[0] % (sizeof kPaths / sizeof kPaths[0])];
  std::vector<std::string> values(1);
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == '\n') {
      values.emplace_back();
    } else {
      values.back() += static_cast<char>(data[i]);
    }
  }
  // The demo account keeps its password, so that a sign-in with any other is a fault.
  if (path == "/Login/ForgetPassword" && values[0] == fuzzing::DemoServerSession::kDemoPhone)
    return 0;
  auto& session = fuzzing::DemoServerSession::next();
  httplib::Params form;
  for (std::size_t i = 0; i < values.size() && i < sizeof kNames / sizeof kNames[0]; ++i) {
    std::string value = values[i];
    if (std::string(kNames[i]) == "validcode" && value == "*") {
      value = session.server().lastSmsCode(values[0]).value_or("");
    }
    form.emplace(kNames[i], value);
  }
  const auto answer = session.postForm(path, form);
  if (!answer || answer->status != 200) __builtin_trap();
  const std::string status = fuzzing::DemoServerSession::status(answer);
  if (status != "y" && status != "n") __builtin_trap();
  if (path == "/Login/MobileLogin" && status == "y" &&
      values[0] == fuzzing::DemoServerSession::kDemoPhone &&
      (values.size() < 2 || values[1] != fuzzing::DemoServerSession::kDemoPassword)) {
    __builtin_trap();
  }
  return 0;
}
