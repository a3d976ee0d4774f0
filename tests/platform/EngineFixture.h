#pragma once
#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Time.h"

// Every engine test starts and ends with an empty world on a 60 Hz virtual clock.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { sw::Engine::Reset(); }
  void TearDown() override { sw::Engine::Reset(); }
  static void Step(int updates = 1, float dt = 1.f / 60) {
    for (int i = 0; i < updates; ++i) sw::Engine::Step(dt);
  }
  static void Run(float seconds, float dt = 1.f / 60) {
    int n = static_cast<int>(seconds / dt + 0.5f);
    Step(n, dt);
  }
};
