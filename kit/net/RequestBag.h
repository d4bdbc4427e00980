#pragma once
// The requests a screen has running. Destroying the bag (with its screen) cancels every request
// still in it, and none of their handlers runs afterwards (see ScopedRequest).
//
//   kit::RequestBag requests_;   // a member of the screen
//   requests_.add(MirthlyRequest("/Info/Like").setForm(...).send(...));
//
// Main thread only.

#include <cstddef>
#include <vector>

#include "kit/net/ScopedRequest.h"

namespace kit {

class RequestBag {
 public:
  RequestBag() = default;
  RequestBag(const RequestBag&) = delete;
  RequestBag& operator=(const RequestBag&) = delete;

  // Keeps `request` until it completes or the bag goes. Completed requests are let go here.
  void add(ScopedRequest request);
  void cancelAll();
  // Requests in the bag that have not completed yet.
  size_t activeCount() const;

 private:
  std::vector<ScopedRequest> requests_;
};

}  // namespace kit
