// Share-domain and share-count answers through the request layer: whatever the server sends,
// the waiting share goes on exactly once, the stored domain changes only to the host name
// of a successful answer (an error never wipes an earlier one), links are made from whatever is
// stored, and a share counts only on "Status" "y".

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/MirthlyManager.h"
#include "common/ShareCount.h"
#include "common/ShareDomain.h"
#include "common/ShareLink.h"
#include "fuzz/AnswerReading.h"
#include "fuzz/FuzzHome.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/testing/FakeTransport.h"

namespace {

struct Network {
  Network() {
    fuzzing::useMemoryHome();
    kit::RunLoop::main().useManualClock();
    mirthly::MirthlyManager::setApiHost("http://api.test");
  }
  kit::testing::FakeTransport net;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Network* network = new Network;  // lives for the whole run
  const kit::HttpResponse response = fuzzing::responseFrom(data, size);
  kit::testing::FakeTransport::Answer answer;
  answer.status = response.statusCode;
  answer.body = response.body;
  answer.contentType = response.headers.front().second;
  network->net.respond("POST", "/Info/ShareDomain", answer);
  network->net.respond("POST", "/Info/UpdateShareCount", answer);

  // Written back only when the last input changed it: each write saves the settings file.
  if (mirthly::ShareDomain::stored() != "earlier.test") {
    kit::UserDefaults::standard().setString(mirthly::ShareDomain::kKey, "earlier.test");
  }
  int finished = 0;
  int counted = 0;
  {
    const kit::ScopedRequest domain = mirthly::ShareDomain::fetch([&finished] { ++finished; });
    const auto count = mirthly::ShareCount::send("42", "3", [&counted] { ++counted; });
    for (int turn = 0; turn < 4 && network->net.pendingCount() > 0; ++turn) {
      kit::RunLoop::main().advance(0);
    }
  }
  if (finished != 1 || counted > 1) __builtin_trap();

  const std::optional<mirthly::ApiReply> reply = fuzzing::answerFrom(data, size);
  const kit::Json* served = reply && reply->isSuccess() ? reply->value("Domain") : nullptr;
  const bool good =
      served && served->is_string() && mirthly::ShareDomain::isHost(served->get<std::string>());
  const std::optional<std::string> stored = mirthly::ShareDomain::stored();
  if (!stored || (*stored != "earlier.test" && !(good && *stored == served->get<std::string>()))) {
    __builtin_trap();
  }
  if (counted == 1 && !(reply && reply->isSuccess())) __builtin_trap();
  for (char letter : {'i', 'p', 'v', 'a'})
    (void)mirthly::ShareLink::forMember(letter, *stored, "42");
  network->net.clearRequests();
  return 0;
}
