#pragma once
// Pipelines stopped off the main thread. Bringing a pipeline to NULL joins its streaming threads,
// and a decoder's own threads with them, which may be busy with a frame for seconds: the main
// thread hands the stop here and goes on at once. Each stop runs on a thread of its own, so one
// slow decoder holds up no other stop.
//
// A pipeline still playing when the process ends would outlive main with its threads, so the
// process waits for every stop handed here before it exits (await(), and at exit).

#include <functional>

namespace kit {

class PipelineTeardowns {
 public:
  // Runs `stop` on a thread of its own.
  static void hand(std::function<void()> stop);
  // Waits until every stop handed so far has ended, at most `seconds`; whether they all did.
  static bool await(double seconds);
  // Stops handed and not yet ended.
  static int running();
};

}  // namespace kit
