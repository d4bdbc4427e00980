#include "common/ShareCount.h"

#include "common/MirthlyRequest.h"

namespace mirthly {

kit::ScopedRequest ShareCount::send(const std::string& itemId, const std::string& type,
                                    std::function<void()> counted) {
  return MirthlyRequest("/Info/UpdateShareCount")
      .setForm({{"id", itemId}, {"type", type}})
      .send([counted = std::move(counted)](const ApiReply& reply) {
        if (reply.isSuccess() && counted) counted();
      });
}

}  // namespace mirthly
