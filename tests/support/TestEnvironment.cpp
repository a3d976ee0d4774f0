// Every test program runs without a display or a sound card, whatever the machine has, and ends its
// session with each layer's registrations cleared.
#include <gtest/gtest.h>

#include <cstdlib>

#include "board/BoardFeedback.h"
#include "board/Global.h"
#include "platform/Engine.h"
#include "platform/ads/MediationAdSdk.h"
#include "sdk/QuorvelSdk.h"
#include "services/ServicesRegistry.h"

namespace {
const bool kHeadless = [] {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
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
