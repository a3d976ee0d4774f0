#pragma once
// Each services test gets an empty engine, its own settings file, silent audio and empty records of
// analytics, publisher logs and vibrations.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/device/Locale.h"
#include "platform/device/Vibrator.h"
#include "platform/store/Prefs.h"
#include "platform/testing/ServicesTestSupport.h"
#include "services/AudioManager.h"
#include "services/DeveloperMode.h"
#include "services/LocalizationManager.h"
#include "services/analytics/AppAnalytics.h"
#include "services/analytics/GameAnalyzer.h"
#include "sdk/QuorvelManager.h"

class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sw::Engine::Reset();
    sw::Prefs::Open(dir_ / "prefs.db");
    sw::AudioDevice::SetSilent(true);
    sw::AudioDevice::TakePlayed();
    sw::Vibrator::ClearRecorded();
    sw::AppAnalytics::Reset();
    sw::Service<sw::TestingMode>::Clear();
    sw::DeveloperMode::isDeveloperMode = false;
    sw::Service<sw::LanguageListener>::Clear();
  }
  void TearDown() override {
    sw::Engine::Reset();
    sw::Prefs::Close();
    sw::AudioDevice::TakePlayed();
    sw::AppAnalytics::Reset();
    sw::Service<sw::TestingMode>::Clear();
    sw::DeveloperMode::isDeveloperMode = false;
    sw::DeviceLocale::SetCulture("");
  }
  static void Step(int updates = 1, float dt = 1.f / 60) {
    for (int i = 0; i < updates; ++i) sw::Engine::Step(dt);
  }
  // Names of the clips played since the last call.
  static std::vector<std::string> TakePlayedClips() {
    std::vector<std::string> out;
    for (auto& p : sw::AudioDevice::TakePlayed()) out.push_back(p.clip);
    return out;
  }
  const std::filesystem::path& dir() const { return dir_.path(); }

 private:
  sw::testing::TempDir dir_;
};

// Counts what a language change tells the screens above the services (registered while it lives).
struct CountingLanguageListener final : sw::LanguageListener {
  CountingLanguageListener(int* lives, int* closed) : lives_(lives), closed_(closed) {
    sw::Service<sw::LanguageListener>::Register(this);
  }
  ~CountingLanguageListener() override { sw::Service<sw::LanguageListener>::Unregister(this); }
  void UpdateLocalizationString() override { ++*lives_; }
  void LanguagePanelClose() override { ++*closed_; }

 private:
  int* lives_;
  int* closed_;
};

// A remote configuration that answers a fixed testing mode (registered while it lives).
struct FixedTestingMode final : sw::TestingMode {
  explicit FixedTestingMode(bool on) : on_(on) { sw::Service<sw::TestingMode>::Register(this); }
  ~FixedTestingMode() override { sw::Service<sw::TestingMode>::Unregister(this); }
  bool IsTestingMode() const override { return on_; }

 private:
  bool on_;
};

// App analytics delivery that fails as a broken service would (registered while it lives).
struct FailingDelivery final : sw::AnalyticsDelivery {
  FailingDelivery() { sw::Service<sw::AnalyticsDelivery>::Register(this); }
  ~FailingDelivery() override { sw::Service<sw::AnalyticsDelivery>::Unregister(this); }
  void Deliver(const sw::AnalyticsEvent&) override { throw std::runtime_error("service down"); }
};
