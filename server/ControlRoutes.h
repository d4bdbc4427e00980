#pragma once
// The test-control endpoints, on the same loopback port:
//   POST /__control  {"action": ...}: faults per path, clearing them, the request log, and
//                    site settings (share domain, notice flag, update manifest, banners)
//   GET  /__log      the request log
//   POST /__publish  {"channel": "paragraph", "items": [...]}: new items at the channel's head
//   GET  /__sms?phone=N  the last SMS code sent to the phone

#include "server/ServerState.h"

namespace httplib {
class Server;
}

namespace mirthly::server {

class ControlRoutes {
 public:
  static void install(httplib::Server& server, ServerState& state);
};

}  // namespace mirthly::server
