#pragma once
// Every SDK test starts with its own data folder, an empty engine and a fresh SDK (no threads, no
// queue, nothing loaded), and ends the same way.
#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "sdk/QuorvelSdk.h"
#include "sdk/QuorvelSettings.h"
#include "support/FreshStore.h"

class SdkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = std::make_unique<FreshStore>("sdk");
    sw::Engine::Reset();
    sw::QuorvelSdk::ResetForTests();
    sw::QuorvelSettings::Set({});
  }
  void TearDown() override {
    sw::QuorvelSdk::ResetForTests();
    sw::Engine::Reset();
    store_.reset();
  }
  static void Step(int updates = 1) {
    for (int i = 0; i < updates; ++i) sw::Engine::Step(1.f / 60);
  }
  const std::filesystem::path& dir() const { return store_->dir(); }

 private:
  std::unique_ptr<FreshStore> store_;
};
