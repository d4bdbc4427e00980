// The demo server's reader of "/__publish" items: any bytes as the body, sent to the server;
// the channel's list is then read back, as the app reads it, whatever was published.
// libFuzzer flags: -detect_leaks=0

#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "DemoServerSession.h"
#include "server/DemoServer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  auto& session = fuzzing::DemoServerSession::next();
  const auto command = nlohmann::json::parse(body, nullptr, false);
  const std::string channel =
      command.is_object() && command.contains("channel") && command["channel"].is_string()
          ? command["channel"].get<std::string>()
          : "";
  const bool known =
      channel == "image" || channel == "paragraph" || channel == "video" || channel == "article";
  const std::string list = known ? "/" + channel : "/paragraph";
  const auto answer = session.post("/__publish", body, "application/json");
  if (!answer || (answer->status != 200 && answer->status != 400)) __builtin_trap();
  const auto after = session.postForm(list, {});
  if (fuzzing::DemoServerSession::status(after) != "y") __builtin_trap();
  if (answer->status != 200) return 0;
  const auto published = nlohmann::json::parse(answer->body, nullptr, false);
  if (!published.is_object() || !published.contains("List") || !published["List"].is_array())
    __builtin_trap();
  return 0;
}
