#pragma once
// The SDK as a whole: ending its threads before the program ends, and going back to a fresh state
// between tests.
namespace sw {

class QuorvelSdk {
 public:
  // Stops delivery, abandons the requests of background actions (within about a second, however
  // slow the service) and joins every SDK thread (the quit handler and the programs' exit call it; a
  // second call does nothing). Logs still waiting stay in the data pool for the next run.
  static void Shutdown();
  // Shutdown plus everything forgotten: queue, data pool in memory, config cache, start-up state,
  // host handlers, main-thread queue.
  static void ResetForTests();
};

}  // namespace sw
