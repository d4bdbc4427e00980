#include "account/PhoneNumberRule.h"

#include "kit/foundation/Strings.h"

namespace mirthly {

bool PhoneNumberRule::isPureNumandCharacters(std::string_view text) {
  return text.empty() || kit::isAllDecimalDigits(text);
}

bool PhoneNumberRule::isTheFirstCharacterEqualtoOne(std::string_view text) {
  return !text.empty() && text.front() == '1';
}

bool PhoneNumberRule::isValid(std::string_view text) {
  // Characters as the member sees them: a full-width digit is one, not three bytes.
  return kit::utf16Length(text) == 11 && isPureNumandCharacters(text) &&
         isTheFirstCharacterEqualtoOne(text);
}

}  // namespace mirthly
