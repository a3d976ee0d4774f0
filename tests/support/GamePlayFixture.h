#pragma once
// The fixture of the tests that play on the gameplay scene through the board harness: a fresh data
// folder and settings store, quiet logs, the simulated ad SDK as a new program has it, levels placed
// from their frames, and the scene's objects found by name. A test class derives from it and keeps
// its own extras (its Begin, its boards, its counters).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/ads/MediationAdSdk.h"
#include "play/GameManager.h"
#include "scenes/GamePlayScene.h"
#include "support/BoardSession.h"
#include "support/FreshStore.h"
#include "support/LevelText.h"

// A level file's text: `framesAndMore` is the "frames" array, optionally followed by more root members
// (`,"buckets":[...]`), and `seconds` the level's time.
inline std::string GamePlayLevelText(const std::string& framesAndMore, float seconds = 120) {
  return LevelFileText(framesAndMore,
                       R"("LevelData":{"Level_Complete_Time_Second":)" + std::to_string(seconds) + "},");
}

// `Base` is ::testing::Test or a ::testing::TestWithParam<T>.
template <class Base>
class GamePlayFixtureOf : public Base {
 protected:
  void SetUp() override {
    store_ = std::make_unique<FreshStore>("gameplay");
    sw::Debug::SetEcho(false);
    sw::MediationAdSdk::Reset();
  }
  void TearDown() override {
    session.End();
    sw::MediationAdSdk::Reset();
    store_.reset();
  }
  // The harness on the gameplay scene's own builder.
  void BeginGamePlay(sw::BoardSession::Options options = {}) {
    session.Begin(sw::GamePlayScene::SessionOptions(options));
  }
  // Places a whole level file's text; a text the loader refuses fails the test with its error.
  void PlaceText(const std::string& text) {
    std::string error;
    ASSERT_TRUE(session.PlaceText(text, "fixture.json", &error)) << error;
  }
  void Place(const std::string& framesAndMore, float seconds = 120) {
    PlaceText(GamePlayLevelText(framesAndMore, seconds));
  }
  sw::GameManager* gm() { return sw::GameManager::Current(); }
  sw::GameObject* Find(const std::string& name) { return sw::SceneManager::GetActiveScene().Find(name); }
  // The named object exists and is shown.
  bool Shown(const std::string& name) {
    sw::GameObject* g = Find(name);
    return g && g->activeInHierarchy();
  }

  sw::BoardSession session;
  std::unique_ptr<FreshStore> store_;
};

using GamePlayFixture = GamePlayFixtureOf<::testing::Test>;
