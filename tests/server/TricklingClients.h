#pragma once
// Clients that send their request just fast enough never to fall silent: a head, or a head and
// then its body, a few bytes at a time on a fixed beat, from one thread of their own over plain
// TCP connections. Each connection the server closes is counted, with what it sent back and
// how long after the connection's first byte it ended; asked to, a client then connects again
// and starts over, so the crowd stays as large.

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mirthly::server::testing {

class TricklingClients {
 public:
  using Clock = std::chrono::steady_clock;
  struct Pace {
    std::string start;  // sent at once
    std::string piece;  // then sent every `every`
    std::chrono::milliseconds every;
    // A client that reads nothing learns that the server closed its connection from the socket
    // alone; its receive buffer (when not 0) is as small as the system allows.
    bool reads = true;
    int receiveBuffer = 0;
  };
  struct Ended {
    Clock::duration after;  // from the connection's first byte to its end being seen
    std::string answer;     // what the server sent before it closed (its first kAnswerKept bytes)
  };
  static constexpr size_t kAnswerKept = size_t{64} * 1024;

  // A head that never ends: one more header byte every 150 ms.
  static Pace head();
  // A whole head declaring `length` bytes, then 150 bytes every 100 ms (1.5 KB/s).
  static Pace body(size_t length);
  // A client that keeps its connection and asks "/paragraph" on it every 4 s.
  static Pace keptAlive();
  // A client that sends requests one after another without ever reading an answer: 64 for a
  // video clip at once, one more a second.
  static Pace pipeliningNonReader();

  // Connects `count` clients to the loopback `port` (fewer when connecting fails: see open()).
  TricklingClients(int port, size_t count, Pace pace, bool connectAgain);
  // Stops the beat and closes every connection still open.
  ~TricklingClients();
  TricklingClients(const TricklingClients&) = delete;
  TricklingClients& operator=(const TricklingClients&) = delete;

  size_t open() const;
  // The connections the server closed so far.
  std::vector<Ended> ended() const;

 private:
  struct Client {
    int fd = -1;
    Clock::time_point started;
    std::string answer;
  };
  bool connect(Client& client);  // with mutex_ held
  void beat();

  const int port_;
  const Pace pace_;
  const bool connectAgain_;
  mutable std::mutex mutex_;
  std::vector<Client> clients_;
  std::vector<Ended> ended_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace mirthly::server::testing
