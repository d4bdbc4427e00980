// Sign-in, registration and member-refresh answers as the member's state takes them in: each
// stores the answer's "ID", "Balance", "InviteCount" and "Name" in the settings. Whatever the
// answer, a sign-in leaves the member signed in, and every figure reads back as the answer
// served it (text, number or Boolean) or as "", never as an earlier member's.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/ApiReply.h"
#include "common/MemberSession.h"
#include "fuzz/AnswerReading.h"
#include "fuzz/FuzzHome.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/foundation/Values.h"

namespace {

constexpr const char* kFigures[] = {mirthly::MemberSession::kID, mirthly::MemberSession::kBalance,
                                    mirthly::MemberSession::kInviteCount,
                                    mirthly::MemberSession::kName};

void storeEarlierMember() {
  auto& defaults = kit::UserDefaults::standard();
  for (const char* key : kFigures) defaults.setString(key, "earlier");
  defaults.setBool(mirthly::MemberSession::kLogin, false);
}

// Each figure (the name only when `withName`) as `source` served it, or "".
void expectFigures(const kit::Json& source, bool withName) {
  const auto& defaults = kit::UserDefaults::standard();
  for (const char* key : kFigures) {
    if (!withName && std::string(key) == mirthly::MemberSession::kName) continue;
    const kit::Json* served = kit::lookup(source, key);
    const bool scalar =
        served && (served->is_string() || served->is_number() || served->is_boolean());
    const std::optional<kit::Json> stored = defaults.objectForKey(key);
    if (!stored) __builtin_trap();
    if (scalar ? *stored != *served : *stored != kit::Json("")) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::useMemoryHome();
  const std::optional<mirthly::ApiReply> reply = fuzzing::answerFrom(data, size);
  if (!reply) return 0;
  const kit::Json answer = reply->record() ? *reply->record() : kit::Json::object();
  (void)reply->isSuccess();
  (void)reply->info();

  for (bool withName : {true, false}) {
    storeEarlierMember();
    mirthly::MemberSession::recordSignIn(*reply, withName);
    if (!mirthly::MemberSession::isLoggedIn()) __builtin_trap();
    expectFigures(answer, withName);
  }
  storeEarlierMember();
  mirthly::MemberSession::recordRegistration(*reply);
  if (!mirthly::MemberSession::isLoggedIn()) __builtin_trap();
  expectFigures(answer, true);

  storeEarlierMember();
  mirthly::MemberSession::recordMemberRefresh(*reply);
  const kit::Json* member = reply->value("Member");
  expectFigures(member ? *member : kit::Json::object(), true);
  (void)mirthly::MemberSession::memberID();
  (void)mirthly::MemberSession::name();
  return 0;
}
