#pragma once
// The values sent with every request to the content server: the client's user agent, the
// request key, the device model, the terminal id, the spread id and the version, plus the base
// name of pictures to upload. Class operations only; each call follows its sources as they are
// then (a file is read again once it changed), so any thread may call them.

#include <optional>
#include <string>
#include <string_view>

namespace mirthly {

class MirthlyManager {
 public:
  MirthlyManager() = delete;

  // The ClientUserAgent (despite the name, it sets nothing).
  static std::string setUserAgent();
  // The RequestKey: year × month × day of the local Gregorian date, in 32-bit signed arithmetic.
  static std::string dateString();
  // The device model name for the machine name (uname), or the machine name when unlisted.
  static std::string deviceString();
  // The terminal id: a UUID made once per install and kept in the app home, upper-case 8-4-4-4-12.
  static std::string getUUID();
  // The bundle resource "sourceid.dat" without its line feeds; "225" when it cannot be read.
  static std::string GetSpreadID();
  // The bundle's short version string.
  static std::string getVersion();
  // The weixin field of the user agent: always "0".
  static std::string checkStart();
  // The base name of a picture to upload: local time as "yyyyMMddhhmmss" (12-hour clock, no
  // AM/PM mark, so 01:05:09 and 13:05:09 give the same name).
  static std::string imageName();

  // The API host's base address, without a trailing "/" (e.g. "http://127.0.0.1:8080"): the
  // configuration's "api_host", its only home. setApiHost() changes that value; an empty address
  // puts back the default; false (nothing changed) for one that is not an http(s) address. Any
  // thread.
  static std::string apiHost();
  static bool setApiHost(std::string_view baseAddress);

  // The parts of the above that do not depend on the machine, for tests.
  static std::string deviceModelName(std::string_view machineName);
  static std::string userAgentWith(std::string_view model, std::string_view terminalId,
                                   std::string_view spreadId, std::string_view version,
                                   std::string_view weixin);
  // Replaces the uname machine name (nullopt: the real one).
  static void setMachineNameForTesting(std::optional<std::string> machineName);
};

}  // namespace mirthly
