/*
 * Keeps one run's members in memory. Members are stored by id, sessions by random cookie, SMS
 * codes by phone and purpose, the latest code by phone alone, and known terminals in a set.
 * nextId_ stays above every id added, so create never reuses one. Lookups by phone or WeChat
 * identity scan all members in id order, and random values come from std::random_device.
 */
#include "server/MemberDirectory.h"

#include <algorithm>
#include <random>

namespace mirthly::server {

bool MemberDirectory::isValidPhone(const std::string& phone) {
  // The length and the leading '1' are checked before the digit scan.
  if (phone.size() != 11 || phone[0] != '1') return false;
  return std::all_of(phone.begin(), phone.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool MemberDirectory::sameSecret(const std::string& a, const std::string& b) {
  // Walk the longer text whole so the time does not tell the length of a matching prefix.
  const size_t n = std::max(a.size(), b.size());
  // The length bit is needed because the shorter text is padded with zeros. Without it, "abc" and
  // "abc\0" would compare equal, since every XOR would be 0.
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff |= static_cast<unsigned char>(x ^ y);
  }
  return diff == 0;
}

std::string MemberDirectory::randomHex(size_t bytes) {
  static const char digits[] = "0123456789abcdef";
  std::random_device device;  // the system's secure source on Linux
  std::string out;
  out.reserve(bytes * 2);
  for (size_t i = 0; i < bytes; ++i) {
    // Each call supplies one byte, written as two hex digits; 16 bytes give a 32-character text.
    const unsigned value = device() & 0xFF;
    out.push_back(digits[value >> 4]);
    out.push_back(digits[value & 0xF]);
  }
  return out;
}

void MemberDirectory::add(Member member) {
  // Taking the maximum keeps the order of adds irrelevant: adding id 7 and then id 3 still leaves
  // nextId_ at 8.
  nextId_ = std::max(nextId_, member.id + 1);
  // A member with an id already present replaces the earlier one.
  members_[member.id] = std::move(member);
}

const Member* MemberDirectory::find(long long id) const {
  auto it = members_.find(id);
  return it == members_.end() ? nullptr : &it->second;
}

Member* MemberDirectory::findMutable(long long id) {
  auto it = members_.find(id);
  return it == members_.end() ? nullptr : &it->second;
}

const Member* MemberDirectory::findByPhone(const std::string& phone) const {
  // An empty query returns early, so it never matches members whose phone is empty.
  if (phone.empty()) return nullptr;
  for (const auto& [id, m] : members_) {
    if (m.phone == phone) return &m;
  }
  return nullptr;
}

const Member* MemberDirectory::authenticate(const std::string& phone,
                                            const std::string& password) const {
  const Member* m = findByPhone(phone);
  // A member with no password can never log in by password, not even with an empty one.
  if (!m || m->password.empty()) return nullptr;
  return sameSecret(m->password, password) ? m : nullptr;
}

const Member* MemberDirectory::findByWeChat(const std::string& openid,
                                            const std::string& unionid) const {
  // Union ids are searched across all members before any open id is tried.
  if (!unionid.empty()) {
    for (const auto& [id, m] : members_) {
      if (m.unionid == unionid) return &m;
    }
  }
  if (!openid.empty()) {
    for (const auto& [id, m] : members_) {
      if (m.openid == openid) return &m;
    }
  }
  return nullptr;
}

Member& MemberDirectory::create(const std::string& name) {
  Member m;
  m.id = nextId_++;
  m.name = name;
  m.icon = kDefaultIcon;
  const long long id = m.id;
  // The reference points into the map and stays valid until that member is erased.
  return members_[id] = std::move(m);
}

std::string MemberDirectory::openSession(long long memberId) {
  std::string session = randomHex(16);
  sessions_[session] = memberId;
  return session;
}

std::optional<long long> MemberDirectory::sessionMember(const std::string& session) const {
  auto it = sessions_.find(session);
  if (it == sessions_.end()) return std::nullopt;
  return it->second;
}

std::string MemberDirectory::issueCode(const std::string& phone, int purpose) {
  std::random_device device;
  // 100000 plus a remainder below 900000 gives 100000 to 999999, which is always six digits.
  std::string code = std::to_string(100000 + device() % 900000);
  codes_[{phone, purpose}] = code;
  // lastCodes_ ignores the purpose, so lastCode gives the newest code of either kind.
  lastCodes_[phone] = code;
  return code;
}

bool MemberDirectory::consumeCode(const std::string& phone, int purpose, const std::string& code) {
  auto it = codes_.find({phone, purpose});
  // A wrong code leaves the stored one in place; a right one is erased, so a second use fails.
  if (it == codes_.end() || !sameSecret(it->second, code)) return false;
  codes_.erase(it);
  return true;
}

std::optional<std::string> MemberDirectory::lastCode(const std::string& phone) const {
  auto it = lastCodes_.find(phone);
  if (it == lastCodes_.end()) return std::nullopt;
  return it->second;
}

bool MemberDirectory::registerTerminal(const std::string& terminalId) {
  // insert reports false in second when the id was already present; the negation turns that into
  // "known".
  return !terminals_.insert(terminalId).second;
}

}  // namespace mirthly::server
