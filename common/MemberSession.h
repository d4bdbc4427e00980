#pragma once
// The member's state in the standard user defaults, under fixed keys, and the writes that
// sign-in, registration, member refresh and sign-out make to it. A member is signed in exactly
// while "login?" is YES. The defaults write through to disk on every change, so nothing here
// depends on a later synchronize.
//
// What a sign-out clears ("login?" and the cookie archive) is kept apart from the other settings,
// so that a sign-out is the removal of a file: it needs no room and lands on any disk, full or
// not, whether or not the settings kept room for a save.

#include "common/ApiReply.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/foundation/Values.h"

namespace mirthly {

class MemberSession {
 public:
  MemberSession() = delete;

  static constexpr const char* kLogin = "login?";
  static constexpr const char* kID = "ID";
  static constexpr const char* kBalance = "Balance";
  static constexpr const char* kInviteCount = "InviteCount";
  static constexpr const char* kName = "Name";
  static constexpr const char* kIsGet = "IsGet";
  static constexpr const char* kOlder = "Older";
  static constexpr const char* kMark = "mark";
  static constexpr const char* kIsInited = "isInited";
  static constexpr const char* kCookie = "kCookie";
  static constexpr const char* kIsShowGuideView = "isShowGuideView";
  static constexpr const char* kBarrage = "barrage";
  // Posted when the member's state changed (sign-in on some screens, sign-out).
  static constexpr const char* kRefreshNotification = "refresh";

  // On a first launch (no value under "isInited"): "ID", "Balance", "InviteCount", "Name" and
  // "isInited" as "", then "login?" NO, "isShowGuideView" NO, "barrage" YES, "IsGet" NO,
  // "mark" YES, then synchronize. Returns whether it wrote; later launches write nothing.
  static bool writeFirstLaunchDefaultsIfNeeded();

  // The standard user defaults, with what a sign-out clears kept apart.
  static kit::UserDefaults& defaults();

  static bool isLoggedIn();
  static void setLoggedIn(bool loggedIn);
  // "ID" as "%@" ("" before any sign-in).
  static std::string memberID();
  static std::string name();
  static bool isGet();

  // Stores `source`'s "ID", "Balance", "InviteCount" (and "Name" when `withName`) as served
  // (text, number or Boolean). A missing, null or structured value stores "" rather than
  // deleting the key or breaking the defaults file.
  static void storeMemberFigures(const kit::Json& source, bool withName);

  // The data steps of a successful sign-in: "login?" YES, the figures of the answer (with "Name"
  // for the root screen's sign-ins), synchronize, then save the cookies.
  static void recordSignIn(const ApiReply& reply, bool withName);
  // A successful registration: "login?" YES, the figures with "Name", synchronize. The caller
  // saves the cookies after its delegate call.
  static void recordRegistration(const ApiReply& reply);
  // Member refresh: the figures of the answer's "Member" object with "Name", synchronize.
  static void recordMemberRefresh(const ApiReply& reply);
  // Sign-out: remove every cookie, "login?" NO (removed: it reads as NO), post "refresh". The
  // other keys keep their values; the caller returns to the root screen. The cookie archive and
  // the flag go in one removal. False when even that could not reach the disk (a disk that can be
  // neither written nor changed): the member is then signed out for this run only, and the next
  // save that reaches the disk keeps it.
  static bool signOut();
};

}  // namespace mirthly
