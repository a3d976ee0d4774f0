#pragma once
// Shared set-up of the content tests: a private data folder with its own settings and secret stores,
// the recording device form, and a clean engine and remote-configuration state.
#include <gtest/gtest.h>

#include "content/ContentAnalytics.h"
#include "platform/DataFolder.h"
#include "platform/Engine.h"
#include "platform/device/Connectivity.h"
#include "platform/device/Device.h"
#include "platform/net/WebRequest.h"
#include "platform/remote/RemoteConfigClient.h"
#include "platform/store/Prefs.h"
#include "platform/store/Secrets.h"
#include "platform/testing/ServicesTestSupport.h"

namespace sw::testing {

class ContentTest : public ::testing::Test {
 protected:
  TempDir dir;

  void SetUp() override {
    Engine::Reset();
    Device::SetMode(DeviceMode::Recording);
    Connectivity::SetRecordedReachable(true);
    DataFolder::Set(dir.path() / "data");
    Prefs::Open(dir.path() / "prefs.db");
    Secrets::Open(dir.path() / "secrets.json");
    RemoteConfigClient::Reset();
    ContentAnalytics::Reset();
  }
  void TearDown() override {
    Engine::Reset();
    for (int i = 0; i < 50 && WebRequest::ActiveCount() > 0; ++i) WebRequest::PumpAll();
    RemoteConfigClient::Reset();
    Prefs::Close();
    Secrets::Close();
    DataFolder::Reset();
  }
  // Runs engine updates until `done` (bounded by a wall-clock limit).
  static bool StepUntil(const std::function<bool()>& done, int limitMs = 10000) {
    return PumpUntil(
        done, [] { Engine::Step(1.f / 60); }, std::chrono::milliseconds(limitMs));
  }
  static void Steps(int n) {
    for (int i = 0; i < n; ++i) Engine::Step(1.f / 60);
  }
  static bool Sent(const std::string& name) {
    for (const auto& e : ContentAnalytics::Sent())
      if (e.name == name) return true;
    return false;
  }
  static const ContentEvent* Find(const std::string& name) {
    static ContentEvent found;
    for (const auto& e : ContentAnalytics::Sent())
      if (e.name == name) return &(found = e);
    return nullptr;
  }
};

}  // namespace sw::testing
