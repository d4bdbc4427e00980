/*
 * Chooses the transport each exchange uses: a mutex-guarded override set by tests, or else the
 * real curl-based one.
 */
#include "kit/net/HttpTransport.h"

#include <mutex>

#include "kit/net/CurlTransport.h"

namespace kit {

namespace {
std::mutex& overrideMutex() {
  static std::mutex mutex;
  return mutex;
}
std::shared_ptr<HttpTransport>& overrideTransport() {
  static std::shared_ptr<HttpTransport> transport;
  return transport;
}
}  // namespace

std::shared_ptr<HttpTransport> HttpTransport::shared() {
  {
    std::lock_guard lock(overrideMutex());
    // The shared_ptr is copied before the lock is released, so a concurrent setShared cannot free
    // the transport under the caller.
    if (overrideTransport()) return overrideTransport();
  }
  return CurlTransport::shared();
}

std::shared_ptr<HttpTransport> HttpTransport::setShared(std::shared_ptr<HttpTransport> transport) {
  std::lock_guard lock(overrideMutex());
  // After the swap the parameter holds the previous override, which is returned.
  std::swap(overrideTransport(), transport);
  return transport;
}

}  // namespace kit
