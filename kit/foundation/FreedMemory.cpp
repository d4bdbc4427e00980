#include "kit/foundation/FreedMemory.h"

#include <malloc.h>

namespace kit {

void giveBackFreedMemory() { malloc_trim(0); }

}  // namespace kit
