// A content-server answer as every screen reads it: the HTTP client's JSON answer reader on any
// body and label, then the answer's status, message and payload through ApiReply and the typed
// value readers.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "common/ApiReply.h"
#include "kit/foundation/Values.h"
#include "kit/net/HttpClient.h"

namespace {

void readPayload(const kit::Record& record) {
  for (const char* key : {"Status", "Info", "Data", "Member", "ID", "Balance", "Name", ""}) {
    (void)kit::stringValue(record, key);
    (void)kit::intValue(record, key);
    (void)kit::integerValue(record, key);
    (void)kit::floatValue(record, key);
    (void)kit::doubleValue(record, key);
    (void)kit::boolValue(record, key);
    (void)kit::describe(record, key);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  static const char* const kLabels[] = {"application/json", "text/html; charset=utf-8",
                                        "text/plain", ""};
  kit::HttpResponse response;
  response.statusCode = in.ConsumeBool() ? 200 : in.ConsumeIntegralInRange(0, 999);
  response.url = "http://api.mirthly.test/video";
  response.headers.emplace_back("Content-Type", kLabels[in.ConsumeIntegralInRange<size_t>(0, 3)]);
  response.body = in.ConsumeRemainingBytesAsString();

  kit::Record answer;
  if (kit::HttpClient::readJsonAnswer(response, answer)) return 0;
  const mirthly::ApiReply reply(answer);
  (void)reply.isSuccess();
  (void)reply.status();
  (void)reply.info();
  readPayload(reply.record());
  if (const kit::Json* member = reply.value("Member"); member && member->is_object()) {
    readPayload(kit::makeRecord(*member));
  }
  if (answer) (void)kit::describe(*answer);
  return 0;
}
