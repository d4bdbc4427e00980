#pragma once

#include <string>

#include "kit/foundation/Values.h"

namespace kit {

// A user of a social platform, as a sign-in returns it.
struct SocialUser {
  std::string uid;  // the platform's user id
  std::string nickname;
  std::string profileImage;  // avatar address
  Record rawData;            // the platform's own record; WeChat's holds "unionid"
};

}  // namespace kit
