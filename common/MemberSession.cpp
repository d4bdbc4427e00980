#include "common/MemberSession.h"

#include <nlohmann/json.hpp>

#include "common/CookiesUtils.h"
#include "kit/foundation/NotificationCenter.h"

namespace mirthly {

kit::UserDefaults& MemberSession::defaults() {
  kit::UserDefaults& standard = kit::UserDefaults::standard();
  // Once a process: the standard defaults keep it when they switch homes.
  static const bool keptApart = [&standard] {
    standard.keepApart({kLogin, kCookie});
    return true;
  }();
  (void)keptApart;
  return standard;
}

namespace {

void storeAsServed(const kit::Json& source, const char* key) {
  const kit::Json* value = kit::lookup(source, key);
  if (value && (value->is_string() || value->is_number() || value->is_boolean())) {
    MemberSession::defaults().setObject(key, *value);
  } else {
    MemberSession::defaults().setString(key, "");
  }
}

}  // namespace

bool MemberSession::writeFirstLaunchDefaultsIfNeeded() {
  if (defaults().objectForKey(kIsInited)) return false;
  for (const char* key : {kID, kBalance, kInviteCount, kName, kIsInited}) {
    defaults().setString(key, "");
  }
  defaults().setBool(kLogin, false);
  defaults().setBool(kIsShowGuideView, false);
  defaults().setBool(kBarrage, true);
  defaults().setBool(kIsGet, false);
  defaults().setBool(kMark, true);
  defaults().synchronize();
  return true;
}

bool MemberSession::isLoggedIn() { return defaults().boolForKey(kLogin); }

void MemberSession::setLoggedIn(bool loggedIn) { defaults().setBool(kLogin, loggedIn); }

std::string MemberSession::memberID() { return defaults().stringForKey(kID); }

std::string MemberSession::name() { return defaults().stringForKey(kName); }

bool MemberSession::isGet() { return defaults().boolForKey(kIsGet); }

void MemberSession::storeMemberFigures(const kit::Json& source, bool withName) {
  storeAsServed(source, kID);
  storeAsServed(source, kBalance);
  storeAsServed(source, kInviteCount);
  if (withName) storeAsServed(source, kName);
}

static const kit::Json& objectOf(const kit::Record& record) {
  static const kit::Json kEmpty = kit::Json::object();
  return record ? *record : kEmpty;
}

void MemberSession::recordSignIn(const ApiReply& reply, bool withName) {
  setLoggedIn(true);
  storeMemberFigures(objectOf(reply.record()), withName);
  defaults().synchronize();
  CookiesUtils::sharedCookiesUtils().saveCookies();
}

void MemberSession::recordRegistration(const ApiReply& reply) {
  setLoggedIn(true);
  storeMemberFigures(objectOf(reply.record()), true);
  defaults().synchronize();
}

void MemberSession::recordMemberRefresh(const ApiReply& reply) {
  const kit::Json* member = reply.value("Member");
  storeMemberFigures(member ? *member : kit::Json::object(), true);
  defaults().synchronize();
}

bool MemberSession::signOut() {
  // The archive's removal and the flag land in one save, even on a full disk: a member who
  // signed out never starts signed in again, nor with the session cookie kept. Both are kept
  // apart, so the save removes their file; a settings file an earlier version left holding them
  // is written as well, into the room the settings keep when the disk has none.
  kit::UserDefaults::Batch oneSave(defaults(), kit::UserDefaults::Batch::EvenOnAFullDisk);
  CookiesUtils::sharedCookiesUtils().removeCookies();
  defaults().removeObjectForKey(kLogin);
  const bool saved = oneSave.end();
  kit::NotificationCenter::defaultCenter().post(kRefreshNotification);
  return saved;
}

}  // namespace mirthly
