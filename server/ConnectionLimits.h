#pragma once
// How long a client of the demo server may take over its request, and how long the server waits
// on a client that has gone quiet. A client that sends its request (or takes its answer) slowly
// holds a thread all that time, so every phase has an end however the client paces its bytes.

#include <chrono>

namespace mirthly::server {

struct ConnectionLimits {
  // A request's head (its request line and header lines) must arrive whole within this time of
  // its first byte: one header byte every 150 ms would otherwise never run into the read time-out.
  std::chrono::milliseconds headTime{10'000};
  // A body must keep up with minBodyBytesPerSecond once bodyGrace has passed: at any moment it
  // has brought at least the bytes the floor gives for the time since the grace ended. A whole
  // body of N bytes thus arrives within bodyGrace + N / minBodyBytesPerSecond, and one that
  // trickles below the floor is cut off long before its declared size would allow.
  std::chrono::milliseconds bodyGrace{3'000};
  double minBodyBytesPerSecond = 1024;
  // Nothing at all arriving for this long ends a request; a client that takes nothing of its
  // answer for this long is given up; a kept connection with no new request this long is closed.
  std::chrono::milliseconds readTimeout{5'000};
  std::chrono::milliseconds writeTimeout{5'000};
  std::chrono::milliseconds keepAliveTimeout{5'000};
};

}  // namespace mirthly::server
