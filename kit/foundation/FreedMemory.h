#pragma once
// Memory the process freed stays with malloc for reuse (its free lists, and each thread's own
// arena) unless asked for: after something large went (a web page, the picture viewer), the
// pages it freed are given back to the system, so the resident memory falls with what is in use.

namespace kit {

// Gives the freed memory of every arena back to the system; a few milliseconds at most.
void giveBackFreedMemory();

}  // namespace kit
