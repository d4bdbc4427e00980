/*
 * Reads, checks and fetches the share host kept in user defaults. fetch() sends the request and
 * passes each reply to storeFrom(), which checks the value with isHost() before writing it.
 * stored() is what link building reads later. Each of the three outcomes of fetch (good reply,
 * empty answer, transport error) runs the same callback.
 */
#include "common/ShareDomain.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "common/MirthlyRequest.h"
#include "kit/foundation/Format.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/UserDefaults.h"

namespace mirthly {

std::optional<std::string> ShareDomain::stored() {
  const std::optional<kit::Json> value = kit::UserDefaults::standard().objectForKey(kKey);
  if (!value || !value->is_string()) return std::nullopt;
  std::string domain = value->get<std::string>();
  if (domain.empty()) return std::nullopt;
  return domain;
}

bool ShareDomain::isHost(std::string_view domain) {
  std::string_view host = domain;
  // The port is split off at the first colon: "cdn.example:8080" gives host "cdn.example" and port
  // "8080", which passes. A second colon lands in the port and fails the digit test. Checking
  // length and digits first keeps stoi from throwing.
  if (const size_t colon = domain.find(':'); colon != std::string_view::npos) {
    host = domain.substr(0, colon);
    const std::string_view port = domain.substr(colon + 1);
    if (port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        port.front() == '0' || std::stoi(std::string(port)) > 65535) {
      return false;
    }
  }
  if (host.empty() || host.size() > 253) return false;
  size_t start = 0;
  // The loop runs while start <= size, so a trailing dot yields an empty last label and is
  // refused. For example, "a.b." fails while "a.b" passes. A missing dot (npos) is clamped to the
  // size, so the last label runs to the end.
  while (start <= host.size()) {
    const size_t dot = std::min(host.find('.', start), host.size());
    const std::string_view label = host.substr(start, dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
      return false;
    }
    for (const char c : label) {
      const bool letterOrDigit =
          (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      if (!letterOrDigit && c != '-') return false;
    }
    start = dot + 1;
  }
  return true;
}

bool ShareDomain::storeFrom(const ApiReply& reply) {
  if (!reply.isSuccess()) return false;
  const kit::Json* domain = reply.value("Domain");
  if (domain == nullptr || !domain->is_string() || !isHost(domain->get<std::string>())) {
    // Only a text value is logged, and only by its length, so the refused value itself never
    // reaches the log.
    if (domain != nullptr && domain->is_string()) {
      kit::log::warning("Share domain refused: not a host name (" +
                        std::to_string(domain->get<std::string>().size()) + " bytes)");
    }
    return false;
  }
  kit::UserDefaults& defaults = kit::UserDefaults::standard();
  defaults.setObject(kKey, *domain);
  defaults.synchronize();
  return true;
}

kit::ScopedRequest ShareDomain::fetch(std::function<void()> done) {
  // One shared callback serves all three handlers; a std::function moved into one lambda could not
  // also be given to the others.
  auto finish = std::make_shared<std::function<void()>>(std::move(done));
  return MirthlyRequest("/Info/ShareDomain")
      .onEmptyAnswer([finish] {
        if (*finish) (*finish)();
      })
      .send(
          [finish](const ApiReply& reply) {
            // The result is ignored: a refused reply still ends the wait and leaves any earlier
            // domain in place.
            storeFrom(reply);
            if (*finish) (*finish)();
          },
          [finish](const kit::HttpError& error) {
            kit::log::error(kit::format("Error: %@", error.message));
            if (*finish) (*finish)();
          });
}

}  // namespace mirthly
