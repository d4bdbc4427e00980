#pragma once
// The demo content server as the app's tests use it: a LoopbackDemoServer that, once started,
// has the app's hosts pointed at it.

#include "tests/support/LoopbackDemoServer.h"

namespace mirthly::testing {

class DemoServerFixture : public LoopbackDemoServer {
 public:
  // Whether starting points the app's hosts at the server: a second server of a test (another
  // host, one coming back on a port that was down) leaves them as they are.
  enum class Hosts { PointHere, Unchanged };
  // Starts the server as LoopbackDemoServer::start does (which this hides, so an app test
  // cannot start one and forget the hosts) and points the hosts at it unless told not to.
  bool start(Hosts hosts = Hosts::PointHere, int port = 0);

  // The app's four hosts (API, web pages, pictures, update manifest) and the API host the
  // requests are built with, all at this server: again after anything reset them.
  void pointHostsAtServer() const;
};

}  // namespace mirthly::testing
