#include "common/ShareDomain.h"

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

bool ShareDomain::storeFrom(const ApiReply& reply) {
  if (!reply.isSuccess()) return false;
  const kit::Json* domain = reply.value("Domain");
  if (domain == nullptr || !domain->is_string() || domain->get<std::string>().empty()) {
    return false;
  }
  kit::UserDefaults& defaults = kit::UserDefaults::standard();
  defaults.setObject(kKey, *domain);
  defaults.synchronize();
  return true;
}

kit::ScopedRequest ShareDomain::fetch(std::function<void()> done) {
  auto finish = std::make_shared<std::function<void()>>(std::move(done));
  return MirthlyRequest("/Info/ShareDomain")
      .onEmptyAnswer([finish] {
        if (*finish) (*finish)();
      })
      .send(
          [finish](const ApiReply& reply) {
            storeFrom(reply);
            if (*finish) (*finish)();
          },
          [finish](const kit::HttpError& error) {
            kit::log::error(kit::format("Error: %@", error.message));
            if (*finish) (*finish)();
          });
}

}  // namespace mirthly
