/*
 * Maps URL error codes to short texts; the sign-in variant changes only the time-out text and
 * passes every other code, unknown ones giving "", to the general table.
 */
#include "common/NetworkErrorTips.h"

#include "kit/net/HttpError.h"

namespace mirthly {

std::string NetworkErrorTips::textForCode(int code) {
  switch (code) {
    case kit::URLError::TimedOut:
      return " >_< 请求超时";
    case kit::URLError::NotConnectedToInternet:
      return " >_< 网络连接失败";
    case kit::URLError::CannotConnectToHost:
      return " >_< 连不上主机";
    default:
      return "";
  }
}

std::string NetworkErrorTips::signInTextForCode(int code) {
  if (code == kit::URLError::TimedOut) return " >_< 登录请求超时";
  return textForCode(code);
}

}  // namespace mirthly
