#pragma once
// The phone number rule of the sign-in form, registration and password reset: exactly 11
// characters, every one a decimal digit of any script (full-width digits pass), the first one
// "1". Empty fields are tested before the rule by each form, each with its own message.

#include <string_view>

namespace mirthly {

class PhoneNumberRule {
 public:
  PhoneNumberRule() = delete;

  // The text holds nothing but decimal digits (any script); the empty text counts as digits.
  static bool isPureNumandCharacters(std::string_view text);
  // The first character is "1".
  static bool isTheFirstCharacterEqualtoOne(std::string_view text);
  static bool isEmptyString(std::string_view text) { return text.empty(); }
  // 11 characters, all digits, the first "1".
  static bool isValid(std::string_view text);
};

}  // namespace mirthly
