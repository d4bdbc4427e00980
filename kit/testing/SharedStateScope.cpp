/*
 * Calls SharedState::resetAll once when a scope is made and again when it is destroyed.
 */
#include "kit/testing/SharedStateScope.h"

#include "kit/foundation/SharedState.h"

namespace kit::testing {

SharedStateScope::SharedStateScope() { SharedState::resetAll(); }

SharedStateScope::~SharedStateScope() { SharedState::resetAll(); }

}  // namespace kit::testing
