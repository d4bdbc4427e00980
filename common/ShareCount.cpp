/*
 * Posts the item id and type as a form and runs the optional callback only on a success reply; a
 * failed answer or an empty callback ends silently.
 */
#include "common/ShareCount.h"

#include "common/MirthlyRequest.h"

namespace mirthly {

kit::WriteRequest ShareCount::send(const std::string& itemId, const std::string& type,
                                   std::function<void()> counted) {
  return MirthlyRequest("/Info/UpdateShareCount")
      .setForm({{"id", itemId}, {"type", type}})
      .sendWrite([counted = std::move(counted)](const ApiReply& reply) {
        if (reply.isSuccess() && counted) counted();
      });
}

}  // namespace mirthly
