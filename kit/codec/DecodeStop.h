#pragma once
// Stopping a decode from another thread. A thread that decodes for a queue names the queue's
// stop flag once (setDecodeStopFlag); from the moment that flag is set, a decode under way on that
// thread ends at its next check (a JPEG's next rows or scan, a GIF's next row) and is refused like
// an unreadable picture. A thread that named no flag is never stopped. The image loader's queue
// sets its flag when the app quits, so that quitting does not wait for a long picture.

#include <atomic>

namespace kit::codec {

// For the calling thread; nullptr: its decodes are never stopped.
void setDecodeStopFlag(const std::atomic<bool>* flag);
// Whether the calling thread's flag is set.
bool decodeStopped();

}  // namespace kit::codec
