// The demo server's readers of list parameters: any text as the ids a client already holds
// ("notinids", "ID:TYPE,...") and as a local time ("lasttime", "YYYY-MM-DD hh:mm:ss"), read
// directly and then sent to the lists that use them ("/home", "/Tag", "/Info/GetUpdateCount").
// libFuzzer flags: -detect_leaks=0

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "DemoServerSession.h"
#include "server/DemoServer.h"
#include "server/ListRoutes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  using mirthly::server::ListRoutes;
  for (const auto& [id, type] : ListRoutes::parseNotInIds(text)) {
    if (id < 0 || type < 1 || type > 4) __builtin_trap();
  }
  if (const auto time = ListRoutes::parseLocalTime(text); time && !std::isfinite(*time))
    __builtin_trap();

  auto& session = fuzzing::DemoServerSession::next();
  const std::string kind = std::to_string(size % 6);
  const httplib::Result answers[] = {
      session.postForm("/home", {{"notinids", text}}),
      session.postForm("/Tag", {{"tagid", "1"}, {"notinids", text}, {"psize", kind}}),
      session.postForm("/Info/GetUpdateCount", {{"lasttime", text}, {"type", kind}}),
  };
  for (const auto& answer : answers) {
    if (!answer || answer->status != 200 || fuzzing::DemoServerSession::status(answer).empty())
      __builtin_trap();
  }
  return 0;
}
