// Every test program runs without a display or a sound card, whatever the machine has, and ends its
// session with each layer's registrations cleared.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "board/BoardFeedback.h"
#include "board/Global.h"
#include "platform/Engine.h"
#include "platform/ads/MediationAdSdk.h"
#include "sdk/QuorvelSdk.h"
#include "services/ServicesRegistry.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SW_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SW_TEST_ASAN 1
#endif

#ifdef SW_TEST_ASAN
// The sanitizer runtime of clang 14 can take a heap block for an old glibc's dynamic TLS header and
// crash its leak check at exit after every test passed (google/sanitizers#1322), depending only on
// where the heap put that block. It leaves dynamic TLS alone; only shared libraries loaded at run time
// have any, and the game keeps nothing there.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

namespace {
const bool kHeadless = [] {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
#ifdef SW_TEST_ASAN
  // The same for the built programs the whole-program tests start.
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::string options = asan && *asan ? std::string(asan) + ":" : std::string();
  setenv("ASAN_OPTIONS", (options + "intercept_tls_get_addr=0").c_str(), 1);
#endif
  return true;
}();

class LayerReset : public ::testing::Environment {
 public:
  void TearDown() override {
    sw::Engine::Reset();
    sw::QuorvelSdk::ResetForTests();   // sdk: threads, queue, pool, start-up state
    sw::MediationAdSdk::Reset();       // platform: the SDK and its listener
    sw::ResetServicesRegistrations();  // services
    sw::BoardFeedback::Reset();        // board
    sw::Global::Reset();
  }
};
const auto* kLayerReset = ::testing::AddGlobalTestEnvironment(new LayerReset);
}  // namespace
