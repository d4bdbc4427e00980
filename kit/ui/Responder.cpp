/*
 * Each default handler passes the same touch set to nextResponder(), so unhandled touches climb
 * the chain until a responder overrides the call; at the end of the chain, where the next
 * responder is null, they are dropped.
 */
#include "kit/ui/Responder.h"

namespace kit {

void Responder::touchesBegan(const TouchSet& touches) {
  if (Responder* next = nextResponder()) next->touchesBegan(touches);
}

void Responder::touchesMoved(const TouchSet& touches) {
  if (Responder* next = nextResponder()) next->touchesMoved(touches);
}

void Responder::touchesEnded(const TouchSet& touches) {
  if (Responder* next = nextResponder()) next->touchesEnded(touches);
}

void Responder::touchesCancelled(const TouchSet& touches) {
  if (Responder* next = nextResponder()) next->touchesCancelled(touches);
}

}  // namespace kit
