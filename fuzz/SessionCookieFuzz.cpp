// The demo server's reader of the session cookie: any bytes as the "Cookie" header (those a
// header cannot hold left out) of a request only a member may make. A header that does not
// hold the signed-in member's session id must never be taken as that member's; "#" in the
// input stands for that id, so the fuzzer also reaches headers that do hold it.
// libFuzzer flags: -detect_leaks=0

#include <cstddef>
#include <cstdint>
#include <string>

#include "DemoServerSession.h"
#include "server/DemoServer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto& session = fuzzing::DemoServerSession::next();
  const std::string& genuine = session.cookie();
  const std::string id = genuine.substr(genuine.find('=') + 1);
  std::string header;
  for (std::size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '#') {
      header += id;
    } else if (c != '\r' && c != '\n' && c != '\0') {
      header += c;
    }
  }
  // Signed in, "/Upload" without a picture asks for one; signed out, it asks to sign in.
  const auto answer = session.post("/Upload", "", "application/x-www-form-urlencoded", &header);
  if (!answer) __builtin_trap();
  if (answer->status == 400) return 0;  // a head the server does not take (too long a header)
  if (answer->status != 200) __builtin_trap();
  const bool signedIn = answer->body.find("请先登录") == std::string::npos;
  if (signedIn && header.find(id) == std::string::npos) __builtin_trap();
  return 0;
}
