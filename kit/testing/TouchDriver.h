#pragma once
// Tests drive screens with the same synthetic touches as the shell's headless tour.

#include "kit/ui/TouchDriver.h"

namespace kit::testing {

using kit::TouchDriver;

}  // namespace kit::testing
