/*
 * Reads the wrapped answer through kit's lookup helpers. isSuccess checks the value's type before
 * comparing, so a non-string Status counts as failure.
 */
#include "common/ApiReply.h"

#include <nlohmann/json.hpp>

namespace mirthly {

bool ApiReply::isSuccess() const {
  const kit::Json* status = value("Status");
  return status && status->is_string() && status->get_ref<const std::string&>() == "y";
}

std::string ApiReply::status() const { return kit::stringValue(answer_, "Status"); }

std::string ApiReply::info() const { return kit::describe(value("Info")); }

const kit::Json* ApiReply::value(std::string_view key) const { return kit::lookup(answer_, key); }

}  // namespace mirthly
