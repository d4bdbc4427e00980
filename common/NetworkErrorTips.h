#pragma once
// The texts a failed list load, detail load or phone sign-in shows for its error code. Other codes
// show nothing (""), and other requests show nothing on failure.

#include <string>

namespace mirthly {

class NetworkErrorTips {
 public:
  NetworkErrorTips() = delete;
  // List and detail loads: -1001 " >_< 请求超时", -1009 " >_< 网络连接失败", -1004 " >_<
  // 连不上主机".
  static std::string textForCode(int code);
  // The phone sign-in: as above, but -1001 is " >_< 登录请求超时".
  static std::string signInTextForCode(int code);
};

}  // namespace mirthly
