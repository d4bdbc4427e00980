#pragma once
// Everything one run of the demo server holds in memory, loaded from the sample content.
//
// The content stores (catalogue, comments, members, site settings) are guarded by lock(); the
// image host, the fault rules and the request log lock themselves.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "server/Catalogue.h"
#include "server/ClipHost.h"
#include "server/CommentBook.h"
#include "server/ContentLibrary.h"
#include "server/ContentModel.h"
#include "server/FaultInjector.h"
#include "server/ImageHost.h"
#include "server/MemberDirectory.h"
#include "server/RequestLog.h"

namespace mirthly::server {

class ServerState {
 public:
  // Loads the sample content with ages counted back from `now` (seconds since 1970).
  explicit ServerState(double now);

  // The wall-clock time in seconds since 1970.
  static double now();

  std::unique_lock<std::mutex> lock() { return std::unique_lock(mutex_); }

  // Adds a parsed item and its pictures at the head of its channel; false when the id is taken.
  // Call with lock() held.
  bool publish(ParsedItem parsed);

  // A line on the demo's console (the SMS-code channel of the demo); does nothing when unset.
  void say(const std::string& line) const;

  // Sleeps for a delay fault; returns early (false) once stopWaiting() was called.
  bool waitFor(double seconds);
  void stopWaiting();

  Catalogue catalogue;
  CommentBook comments;
  MemberDirectory members;
  SiteSettings site;
  ImageHost images;
  ClipHost clips;
  FaultInjector faults;
  RequestLog log;
  std::function<void(const std::string&)> console;
  int port = 0;

 private:
  std::mutex mutex_;
  std::mutex waitMutex_;
  std::condition_variable waitDone_;
  bool stopping_ = false;
};

}  // namespace mirthly::server
