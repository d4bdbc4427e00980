#pragma once
// The JSON object of a server answer: "Status" ("y" on success), "Info" (a message for the
// member) and the endpoint's payload keys. Reading never changes the answer; an answer that is
// not an object reads as one without keys.

#include <string>
#include <string_view>

#include "kit/foundation/Values.h"

namespace mirthly {

class ApiReply {
 public:
  explicit ApiReply(kit::Record answer) : answer_(std::move(answer)) {}

  const kit::Record& record() const { return answer_; }
  // "Status" is the string "y", by exact comparison (a number 1 or "Y" is not).
  bool isSuccess() const;
  // "Status" when it is a string, else "".
  std::string status() const;
  // "Info" written with "%@" (so a missing one reads "(null)").
  std::string info() const;
  // A payload value; nullptr when missing.
  const kit::Json* value(std::string_view key) const;

 private:
  kit::Record answer_;
};

}  // namespace mirthly
