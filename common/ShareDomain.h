#pragma once
// The host of share links, kept in the user default "shareDomain". Start-up fetches it, and a
// share that finds none fetches it before it goes on.
//
// Only a good answer is stored ("Status" "y" and a "Domain" that is a host name, with a port or
// without): an error answer must not wipe the domain an earlier answer stored, or every later
// link would lose its host. Anything else in its place ("/", "@", a query, a megabyte of text)
// would change where every share link leads, or swell the settings: it is refused like an
// unreadable answer.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/ApiReply.h"
#include "kit/net/ScopedRequest.h"

namespace mirthly {

class ShareDomain {
 public:
  ShareDomain() = delete;

  static constexpr const char* kKey = "shareDomain";

  // The stored domain; nullopt when none (or an empty or non-text value) is stored.
  static std::optional<std::string> stored();
  // Stores the answer's "Domain" when the answer is good; returns whether it did.
  static bool storeFrom(const ApiReply& reply);
  // A host name (letters, digits and hyphens in dot-separated labels of at most 63 characters,
  // none starting or ending with a hyphen; at most 253 characters in all), then an optional
  // ":port" of 1 to 65535.
  static bool isHost(std::string_view domain);
  // POSTs "/Info/ShareDomain", stores a good answer, then runs `done` (also after an error answer
  // or a failure, which is logged), so a waiting share can go on either way.
  static kit::ScopedRequest fetch(std::function<void()> done = {});
};

}  // namespace mirthly
