#pragma once
// Members of one run: accounts (phone and password, WeChat identities), sessions by cookie,
// SMS codes, known terminals.
//
// Passwords and SMS codes never leave this class except through the demo's console line for a
// new code and lastCode() for tests. Not thread-safe by itself: ServerState's lock guards it.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "server/ContentModel.h"

namespace mirthly::server {

class MemberDirectory {
 public:
  // SMS code purposes, as the client sends them in "type".
  static constexpr int kRegistration = 1;
  static constexpr int kPasswordReset = 2;
  static constexpr const char* kDefaultIcon = "/upload/avatar/default.png";

  // A valid phone number: exactly 11 ASCII digits, the first one "1".
  static bool isValidPhone(const std::string& phone);
  // Equality of two secrets in time that does not depend on where they differ.
  static bool sameSecret(const std::string& a, const std::string& b);

  void add(Member member);
  const Member* find(long long id) const;
  Member* findMutable(long long id);
  const Member* findByPhone(const std::string& phone) const;
  // The member with this phone and password, or nullptr.
  const Member* authenticate(const std::string& phone, const std::string& password) const;
  // The member bound to this WeChat identity (union id first, then open id), or nullptr.
  const Member* findByWeChat(const std::string& openid, const std::string& unionid) const;
  // A new member with the next free id.
  Member& create(const std::string& name);

  // A new session for the member (0: an anonymous visitor); returns its cookie value.
  std::string openSession(long long memberId);
  // The session's member: nullopt for an unknown session, 0 for an anonymous one.
  std::optional<long long> sessionMember(const std::string& session) const;

  // A new six-digit code for the phone and purpose, replacing any earlier one.
  std::string issueCode(const std::string& phone, int purpose);
  // True when `code` is the phone's current code for the purpose; a matching code is used up.
  bool consumeCode(const std::string& phone, int purpose, const std::string& code);
  // The last code sent to the phone (for tests and the demo console).
  std::optional<std::string> lastCode(const std::string& phone) const;

  // Records the terminal; true when it was known already.
  bool registerTerminal(const std::string& terminalId);

 private:
  static std::string randomHex(size_t bytes);

  std::map<long long, Member> members_;
  std::map<std::string, long long> sessions_;
  std::map<std::pair<std::string, int>, std::string> codes_;
  std::map<std::string, std::string> lastCodes_;
  std::set<std::string> terminals_;
  long long nextId_ = 1;
};

}  // namespace mirthly::server
