// The demo server's readers of form fields: any bytes as the body of a url-encoded or a
// multipart form (boundary "B"), posted by the signed-in member to a route that reads fields.
// The body reader, the log's copy of the fields and the route's reads of them must give an
// answer: JSON with a "Status", or a refusal of the body (400, 408, 413).
// libFuzzer flags: -detect_leaks=0

#include <cstddef>
#include <cstdint>
#include <string>

#include "DemoServerSession.h"
#include "server/DemoServer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const char* const kPaths[] = {
      "/Tag",       "/home",         "/Info/GetUpdateCount", "/Pub/PubInfo",         "/Upload",
      "/Info/Like", "/Info/Comment", "/Paragraph/Detail",    "/Info/GetCommentList", "/Login/App"};
  constexpr std::size_t kPathCount = sizeof kPaths / sizeof kPaths[0];
  const bool multipart = data[0] & 0x80;
  const std::string path = kPaths[(data[0] & 0x7F) % kPathCount];
  const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
  auto& session = fuzzing::DemoServerSession::next();
  const auto answer = session.post(
      path, body,
      multipart ? "multipart/form-data; boundary=B" : "application/x-www-form-urlencoded");
  if (!answer) __builtin_trap();  // no answer at all: the server died or hung up
  const int status = answer->status;
  if (status == 400 || status == 408 || status == 413) return 0;
  if (status != 200 || fuzzing::DemoServerSession::status(answer).empty()) __builtin_trap();
  return 0;
}
