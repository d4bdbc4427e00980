// The demo server's readers of "/__control" commands: any bytes as a command's body, sent to
// the server (fault rules, site settings, the log). A fault rule the server takes is also read
// directly and applied to an answer of each kind; settings it takes are read back through the
// routes that serve them. Rules are cleared after each run, so no delay outlives it.
// libFuzzer flags: -detect_leaks=0

#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "DemoServerSession.h"
#include "server/DemoServer.h"
#include "server/FaultInjector.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  auto& session = fuzzing::DemoServerSession::next();
  const auto answer = session.post("/__control", body, "application/json");
  if (!answer || (answer->status != 200 && answer->status != 400)) __builtin_trap();
  if (answer->status != 200) return 0;

  const auto command = nlohmann::json::parse(body, nullptr, false);
  const std::string action =
      command.is_object() && command.contains("action") && command["action"].is_string()
          ? command["action"].get<std::string>()
          : "";
  if (action == "set") {
    for (const char* path : {"/update/ios/versioninfo.json"}) {
      const auto read = session.get(path);
      if (!read || (read->status != 200 && read->status != 404)) __builtin_trap();
    }
    for (const char* position : {"1", "2", "3", "4", "5"}) {
      const auto read =
          session.postForm("/Ad/AdSwitch", {{"platform", "2"}, {"position", position}});
      if (fuzzing::DemoServerSession::status(read).empty()) __builtin_trap();
    }
    if (fuzzing::DemoServerSession::status(session.postForm("/Info/ShareDomain", {})).empty())
      __builtin_trap();
  } else if (action != "clear" && action != "clearLog") {
    std::string error;
    const auto rule = mirthly::server::FaultInjector::parse(command, error);
    if (!rule) __builtin_trap();  // the server took what the reader refuses
    for (const char* start : {R"({"Status":"y","Info":"","List":[{"Id":1,"Title":"a"}]})",
                              "<html>not json</html>", ""}) {
      std::string text = start;
      std::string type = "application/json; charset=utf-8";
      mirthly::server::FaultInjector::applyToAnswer({*rule}, text, type);
    }
    session.post("/__control", R"({"action":"clear"})", "application/json");
  }
  return 0;
}
