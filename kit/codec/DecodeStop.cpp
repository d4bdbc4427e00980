/*
 * Keeps one stop-flag pointer per thread; a thread that set none reads as never stopped.
 */
#include "kit/codec/DecodeStop.h"

namespace kit::codec {

namespace {
thread_local const std::atomic<bool>* stopFlag = nullptr;
}  // namespace

void setDecodeStopFlag(const std::atomic<bool>* flag) { stopFlag = flag; }

bool decodeStopped() { return stopFlag && stopFlag->load(std::memory_order_relaxed); }

}  // namespace kit::codec
