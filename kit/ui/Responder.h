#pragma once
// An object that hears touches: views and view controllers. Touches a responder does not handle
// go on to its next responder (a view's controller, else its superview).

#include "kit/ui/Touch.h"

namespace kit {

class Responder {
 public:
  virtual ~Responder() = default;

  virtual Responder* nextResponder() const { return nullptr; }

  // The defaults pass the touches to the next responder.
  virtual void touchesBegan(const TouchSet& touches);
  virtual void touchesMoved(const TouchSet& touches);
  virtual void touchesEnded(const TouchSet& touches);
  virtual void touchesCancelled(const TouchSet& touches);
};

}  // namespace kit
