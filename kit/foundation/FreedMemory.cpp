#include "kit/foundation/FreedMemory.h"

#include <malloc.h>

namespace kit {

void giveBackFreedMemory() {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's allocator serves every malloc and keeps what is freed in its own quarantine:
  // glibc's pools hold nothing to give back, and trimming them from a thread that never used
  // them sets glibc's allocator up there, which aborts when that thread ends.
#else
  malloc_trim(0);
#endif
}

}  // namespace kit
