// The player's session in the real scene flow: the loading scene, the level manager and the
// gameplay scenes against a real shelfwise-server on a free port (or none), on the virtual clock.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "board/FrameMatch3.h"
#include "board/Global.h"
#include "content/ContentSettings.h"
#include "content/ContentTestSupport.h"
#include "content/CorePopupForceUpdate.h"
#include "content/GameResourcesManager.h"
#include "content/levels/BuiltInLevels.h"
#include "content/levels/LevelGenerator.h"
#include "content/levels/LevelSolver.h"
#include "home/HomeScreen.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/formats/Files.h"
#include "platform/net/HttpClient.h"
#include "platform/store/Prefs.h"
#include "play/GameManager.h"
#include "progression/LevelManager.h"
#include "progression/LifeManager.h"
#include "progression/OnBording.h"
#include "progression/SceneTransition.h"
#include "scenes/LoadingManager.h"
#include "sdk/QuorvelSettings.h"
#include "services/GamePreferences.h"
#include "support/BoardSession.h"
#include "support/NewPlayerSession.h"
#include "support/ServedContent.h"
#include "support/ServerProcess.h"

#if defined(SHELFWISE_SERVER_BIN) && defined(SHELFWISE_PACK_BIN)

using namespace sw;
namespace fs = std::filesystem;
using sw::testing::RunProgram;
using sw::testing::ServerProcess;
using sw::testing::TempDir;

namespace {
constexpr const char* kPassword = "boot-flow-archive-password";
// The served level 1 is a different deal from the built-in level 1 (five shelves to its four), so the
// board tells which came. It has no special frames: the players here solve the board as it stands.
constexpr int kServedLevel1From = 5;
}  // namespace

class BootFlowTest : public sw::testing::ContentTest {
 protected:
  static inline TempDir* content = nullptr;

  // Levels 1 to 4 and pack 1, built once for the suite.
  static void SetUpTestSuite() {
    content = new TempDir();
    ASSERT_EQ(sw::testing::WriteContentSources(content->path(), {kServedLevel1From, 2, 3, 4}), "");
    auto r = sw::testing::PackContent(SHELFWISE_PACK_BIN, content->path(), {"--password", kPassword});
    ASSERT_EQ(r.exitCode, 0) << r.output;
  }
  static void TearDownTestSuite() {
    delete content;
    content = nullptr;
  }

  std::unique_ptr<ServerProcess> server;
  BoardSession session;
  LogCapture log;
  int gamePlayLoads = 0;  // gameplay scenes that became active (each has its own level controller)
  int homeVisits = 0;     // home scenes that became active
  Ref<GameManager> lastGame_;
  Ref<HomeScreen> lastHome_;
  void Track() {
    GameManager* gm = GameManager::Current();
    if (gm && SceneManager::GetActiveScene().name == "GamePlay" && lastGame_.get() != gm) {
      ++gamePlayLoads;
      lastGame_ = gm;
    }
    HomeScreen* home = HomeScreen::Current();
    if (home && SceneManager::GetActiveScene().name == "HomeScreen" && lastHome_.get() != home) {
      ++homeVisits;
      lastHome_ = home;
    }
  }

  void SetUp() override {
    ContentTest::SetUp();
    Global::Reset();
    lastGame_ = {};
    lastHome_ = {};
  }
  void TearDown() override {
    session.End();
    if (server) server->Kill();
    server.reset();
    ContentTest::TearDown();
  }

  void StartServer(std::vector<std::string> extra = {}) {
    extra.insert(extra.end(), {"--content", (content->path() / "out").string()});
    server = std::make_unique<ServerProcess>(extra);
    ASSERT_GT(server->port(), 0);
  }
  // The game's deployment values: the server (or a closed port) in testing mode.
  void Configure(const std::string& url) {
    ContentSettings settings;
    settings.UseServer(url);
    settings.mode = "testing";
    settings.encryptionKey_Test = kPassword;
    settings.game_id_test = 1;
    ContentSettings::Set(settings);
  }
  void Boot(int levelNo = 0) { session.BeginGame(BoardSession::Options{}, levelNo); }

  // Steps the game (virtual time) until pred holds; a short real pause per step lets the server
  // answer as it would beside a real frame. On the home screen the player presses play (and the
  // level start panel's play) as soon as it takes presses.
  bool Until(const std::function<bool()>& pred, float maxSeconds) {
    int n = static_cast<int>(maxSeconds * 60);
    for (int i = 0; i < n; ++i) {
      Track();
      if (pred()) return true;
      if (session.PressPlayOnHome()) continue;
      session.Step(1);
      if (i % 4 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return pred();
  }
  static LevelManager* lm() { return LevelManager::instance.get(); }
  // The home screen is up with level `n` in its caption and the wallet's balance in its header.
  bool HomeShows(int n) {
    HomeScreen* home = HomeScreen::Current();
    if (SceneName() != "HomeScreen" || !home || !home->LvlText || !home->gameCurrencyText) return false;
    return home->LvlText->text == "Level " + std::to_string(n) &&
           home->gameCurrencyText->text == std::to_string(GamePreferences::Ingamecurrency());
  }
  static std::string SceneName() { return SceneManager::GetActiveScene().name; }
  // The gameplay scene shows level `n` in its caption.
  bool OnLevel(int n) {
    return SceneName() == "GamePlay" && session.Sync() &&
           GameManager::Current()->levelText->text == "Lv. " + std::to_string(n);
  }
  // The level on the board runs out of time; both continue offers are declined and the failed panel's
  // retry is pressed.
  void LoseOnTheClockAndRetry() {
    GameManager* gm = GameManager::Current();
    ASSERT_TRUE(gm);
    gm->clock->currentTime = 2;
    gm->startTimer = true;
    ASSERT_TRUE(Until([] { return GameManager::Current()->result->Outcome() == "time"; }, 4));
    ASSERT_TRUE(session.PressWhenShown({"ContinueCloseButton"}, 3));
    ASSERT_TRUE(session.PressWhenShown({"ContinueCloseButton"}, 3));
    ASSERT_TRUE(session.PressWhenShown({"RetryButton"}, 3));
  }
  // The gameplay scene is up with a level on the board that takes input.
  bool Playable() {
    // Level 1 opens with the timer tutorial: a tap on the timer lets the level go, as a player does.
    if (GameManager* gm = GameManager::Current();
        gm && gm->clock->isTimerTutorial && SceneName() == "GamePlay")
      session.Press("LevelTimeMain");
    return SceneName() == "GamePlay" && GameManager::Current() && session.Sync() &&
           session.frameCount() > 0 && session.LiveItemCount() > 0 && !InputLock::Held();
  }

  // Plays the level on the board to its win with the solver's line.
  void Win(const LevelTemplate& level, const std::string& what) {
    auto line = LevelSolver::Solve(level);
    // An onboarding level opens with the one move its tutorial's hand shows; the rest is free.
    if (lm() && lm()->isonBordingLevel) {
      ASSERT_TRUE(Until([&] { return OnBording::Current() && OnBording::Current()->guidedItem(); }, 5))
          << what;
      int column = -1;
      for (int c = 0; c < 3; ++c)
        if (session.FrontItem(0, c) == OnBording::Current()->guidedItem()->item()) column = c;
      ASSERT_GE(column, 0) << what;
      ASSERT_TRUE(session.Drag(0, column, 1, 1).moved) << what;
      ASSERT_TRUE(
          Until([] { return !OnBording::Current()->guidedItem() && !OnBording::Current()->handObject; }, 3));
      session.Advance(0.5f);
      if (session.LiveItemCount() == 0) return;
      auto rest = session.CurrentBoard();
      ASSERT_TRUE(rest) << what;
      line = LevelSolver::Solve(*rest);
    }
    ASSERT_TRUE(line.won()) << what;
    for (size_t i = 0; i < line.moves.size(); ++i) {
      const auto& m = line.moves[i];
      ASSERT_TRUE(Until([&] { return !InputLock::Held() && session.Settled(); }, 5)) << what << " move " << i;
      auto out = m.fromBucket >= 0 ? session.DragFromBucket(m.fromBucket, m.toFrame, m.toColumn)
                                   : session.Drag(m.fromFrame, m.fromColumn, m.toFrame, m.toColumn);
      ASSERT_TRUE(out.moved) << what << " move " << i << " " << out.error << " picked " << out.pickedUp
                             << " landed " << out.landed << "\n"
                             << session.State().dump();
      session.Advance(0.5f);
    }
    ASSERT_TRUE(
        Until([] { return GameManager::Current() && GameManager::Current()->result->Outcome() == "won"; }, 3))
        << what;
  }
  int FramesOf(int levelNo) {
    auto level = LevelGenerator::Make(levelNo);
    return level ? static_cast<int>(level->level.frames.size()) : -1;
  }
};

TEST_F(BootFlowTest, FreshPlayerPlaysTheOnboardingLevelsThenTheServedLevelOne) {
  StartServer();
  Configure(server->Url());
  Boot();
  ASSERT_TRUE(Until([&] { return Playable(); }, 30)) << SceneName();
  EXPECT_FALSE(log.Contains("30 seconds elapsed")) << "the server answered: no time-out";
  ASSERT_TRUE(lm()->isonBordingLevel);
  EXPECT_EQ(Prefs::GetInt("CurrentLevel"), 1);
  EXPECT_EQ(Prefs::GetInt("AttemptCount"), 0) << "onboarding levels count no attempts";
  const auto& onboarding = BuiltInLevels::OnBordingLevel();
  ASSERT_EQ(onboarding.size(), 3u);
  for (size_t i = 0; i < onboarding.size(); ++i) {
    ASSERT_TRUE(Until([&] { return Playable() && lm()->currentOnBoerdingLevel; }, 5)) << i;
    EXPECT_EQ(session.frameCount(), static_cast<int>(onboarding[i].frames.size())) << i;
    Win(onboarding[i], "onboarding " + std::to_string(i + 1));
    EXPECT_EQ(Prefs::GetInt("isOnBordingLevel"), static_cast<int>(i) + 1);
    session.Advance(1.2f);  // the next onboarding level comes onto the same board
  }
  // The end of onboarding fades to the home screen, whose play opens level 1.
  ASSERT_TRUE(Until([&] { return HomeShows(1); }, 10)) << SceneName();
  ASSERT_TRUE(Until([&] { return Playable() && lm()->currentLevel; }, 10)) << SceneName();
  EXPECT_EQ(homeVisits, 1);
  EXPECT_FALSE(lm()->isonBordingLevel);
  EXPECT_EQ(Prefs::GetInt("isOnBordingLevel"), 4);
  EXPECT_EQ(GameManager::Current()->levelText->text, "Lv. 1");
  EXPECT_EQ(session.frameCount(), FramesOf(kServedLevel1From)) << "level 1 came from the server";
  EXPECT_GE(server->Count("files"), 1);
  EXPECT_EQ(Prefs::GetInt("AttemptCount"), 1);
  EXPECT_EQ(Prefs::GetInt("CurrentPlayLevel"), 1);
  // The item pack of the level's goods arrives, and the items of the next placement take its pictures.
  ASSERT_TRUE(Until(
      [] { return GameResourcesManager::instance && !GameResourcesManager::instance->packInfo.empty(); }, 5));
}

TEST_F(BootFlowTest, ARestartResumesAtTheStoredLevel) {
  StartServer();
  Configure(server->Url());
  Prefs::SetInt("isOnBordingLevel", 4);
  Prefs::SetInt("CurrentLevel", 3);
  Prefs::SetInt("CurrentPlayLevel", 3);
  Prefs::SetInt("AttemptCount", 2);
  Boot();
  ASSERT_TRUE(Until([&] { return Playable(); }, 30)) << SceneName();
  EXPECT_FALSE(lm()->isonBordingLevel);
  EXPECT_EQ(GameManager::Current()->levelText->text, "Lv. 3");
  EXPECT_EQ(session.frameCount(), FramesOf(3));
  EXPECT_EQ(Prefs::GetInt("AttemptCount"), 3) << "a repeat of the same level is one more attempt";
  EXPECT_EQ(gamePlayLoads, 1);
}

// The backend down or too slow: the boot's 30-second time-out starts the built-in level.
TEST_F(BootFlowTest, WithoutABackendTheBuiltInLevelIsPlayableSoonAfterTheTimeOut) {
  struct Case {
    const char* what;
    std::vector<std::string> serverArgs;  // empty: no server at all
  } cases[] = {{"down", {}},
               {"slow registration", {"--delay", "register=60000"}},
               {"slow levels", {"--delay", "levels=60000"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    gamePlayLoads = 0;
    if (c.serverArgs.empty()) {
      server.reset();
      Configure("http://127.0.0.1:9");  // the discard port: nothing listens
    } else {
      StartServer(c.serverArgs);
      Configure(server->Url());
    }
    Prefs::SetInt("isOnBordingLevel", 4);
    Prefs::SetInt("CurrentLevel", 3);  // a level without a booster reveal
    Boot();
    // The time-out runs from LoadGameData (after the country lookup, whose real-time answer may take
    // many virtual updates); the home screen is up right after it fires, and its play opens the level.
    ASSERT_TRUE(Until([&] { return log.Contains("30 seconds elapsed. Loading scene..."); }, 60))
        << SceneName();
    ASSERT_TRUE(Until([&] { return HomeShows(3); }, 0.3f)) << SceneName();
    ASSERT_TRUE(Until([&] { return Playable(); }, 5)) << SceneName();
    EXPECT_EQ(session.frameCount(), static_cast<int>(BuiltInLevels::DefaultLevelList()[2].frames.size()));
    EXPECT_EQ(GameManager::Current()->levelText->text, "Lv. 3");
    EXPECT_EQ(gamePlayLoads, 1);
    log.Clear();
  }
}

// The registration answers long after the pack manager's first 5 s of frames: the pack list is still
// fetched, once the registration is done.
TEST_F(BootFlowTest, ThePackListArrivesHoweverLongTheRegistrationTakes) {
  StartServer({"--delay", "register=1500"});
  Configure(server->Url());
  Prefs::SetInt("isOnBordingLevel", 4);
  Boot();
  auto listed = [] { return GameResourcesManager::instance && GameResourcesManager::instance->packResorces; };
  // Real time for the delayed answer; the virtual clock runs far ahead of it meanwhile.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!listed() && std::chrono::steady_clock::now() < until) {
    session.Step(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(GameResourcesManager::instance);
  EXPECT_GT(GameResourcesManager::instance->elapsedTime, GameResourcesManager::instance->waitTime)
      << "the registration came before the pack manager's 5 s";
  ASSERT_TRUE(listed()) << "no pack list after a slow registration";
  EXPECT_EQ(GameResourcesManager::instance->packResorces->size(), 1u);
  EXPECT_EQ(server->Count("resources"), 1);
}

// The time-out and the end of the waits may meet in one update: the held scene opens once.
TEST_F(BootFlowTest, TheTimeOutDoesNotOpenTheSceneASecondTime) {
  StartServer();
  Configure(server->Url());
  Prefs::SetInt("isOnBordingLevel", 4);
  for (float timeOut : {0.2f, 0.6f, 1.0f, 1.4f, 1.8f, 2.4f}) {
    SCOPED_TRACE(timeOut);
    gamePlayLoads = 0;
    lastGame_ = {};
    Boot();
    ASSERT_TRUE(Until([] { return Service<LoadingManager>::Get() != nullptr; }, 1));
    Service<LoadingManager>::Get()->timeOutSeconds = timeOut;
    ASSERT_TRUE(Until([&] { return Playable(); }, 12)) << SceneName();
    for (int i = 0; i < 180; ++i) {
      session.Step(1);
      Track();
    }
    EXPECT_EQ(gamePlayLoads, 1);
    EXPECT_EQ(SceneName(), "GamePlay");
  }
}

TEST_F(BootFlowTest, TheNextLevelIsPreparedWhileTheCurrentOneIsPlayed) {
  StartServer();
  Configure(server->Url());
  Prefs::SetInt("isOnBordingLevel", 4);
  Boot();
  ASSERT_TRUE(Until([&] { return Playable(); }, 30));
  ASSERT_TRUE(Until([] { return lm()->nextLevelObject.has_value(); }, 5));
  EXPECT_EQ(lm()->nextLevelNumber, 2);
  EXPECT_EQ(static_cast<int>(lm()->nextLevelObject->level.frames.size()), FramesOf(2));
  EXPECT_TRUE(lm()->currentLevel) << "level 1 is still on the board";
  EXPECT_EQ(session.frameCount(), FramesOf(kServedLevel1From));
  // After the win, level 2 starts from the look-ahead: no download for it after the win (the home
  // path may still ask for the records of the levels it shows).
  int downloads = server->Count("files");
  auto served = LevelGenerator::Make(kServedLevel1From);
  ASSERT_TRUE(served);
  Win(served->level, "level 1");
  ASSERT_TRUE(session.CollectWin()) << "the complete panel waits for collect";
  ASSERT_TRUE(Until([&] { return HomeShows(2); }, 8)) << SceneName();
  ASSERT_TRUE(Until([&] { return OnLevel(2); }, 8));
  EXPECT_EQ(session.frameCount(), FramesOf(2));
  ASSERT_TRUE(Until([] { return lm()->nextLevelNumber == 3 && lm()->nextLevelObject; }, 5));
  EXPECT_EQ(server->Count("files"), downloads + 1) << "only the look-ahead of level 3";
  EXPECT_EQ(Prefs::GetInt("CurrentLevel"), 2);
}

// Levels 1 to 3 in the real scene flow, each to a win, with the magnet's reveal and teaching on
// level 2 on the way: after them the pause button is back, items drag and the magnet works.
TEST_F(BootFlowTest, LevelsOneToThreeArePlayedToAWinEachThroughTheSceneFlow) {
  StartServer();
  Configure(server->Url());
  Prefs::SetInt("isOnBordingLevel", 4);
  Boot();
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    ASSERT_TRUE(Until(
        [&] {
          return SceneName() == "GamePlay" && session.Sync() && session.LiveItemCount() > 0 &&
                 GameManager::Current()->levelText->text == "Lv. " + std::to_string(n);
        },
        10));
    if (n == 2) {
      // The reveal holds the board until it is claimed; the magnet is then taught with a press.
      ASSERT_TRUE(Until(
          [] {
            return SceneManager::GetActiveScene().Find("NewItemUnlockPanel") &&
                   SceneManager::GetActiveScene().Find("NewItemUnlockPanel")->activeSelf();
          },
          2));
      EXPECT_TRUE(InputLock::Held());
      session.Advance(0.6f);
      ASSERT_TRUE(session.Press("ClaimButton"));
      session.Advance(1.5f);
      EXPECT_FALSE(SceneManager::GetActiveScene().Find("NewItemUnlockPanel")->activeSelf());
      int before = session.LiveItemCount();
      ASSERT_TRUE(session.Press("magnetBtn"));
      ASSERT_TRUE(Until([&] { return session.LiveItemCount() == before - 3; }, 6))
          << "the magnet takes three";
      session.Advance(1);
      EXPECT_EQ(Prefs::GetInt("magnetLock"), 1);
    }
    ASSERT_TRUE(Until([&] { return Playable(); }, 6));
    GameObject* pause = SceneManager::GetActiveScene().Find("PauseButton");
    ASSERT_TRUE(pause);
    EXPECT_TRUE(Until([&] { return pause->activeInHierarchy(); }, 2)) << "the pause button is there";
    // The rest of the level by the solver, from the board as it now is.
    auto left = session.CurrentBoard();
    ASSERT_TRUE(left);
    Win(*left, "level " + std::to_string(n));
    ASSERT_TRUE(Until(
        [] { return GameManager::Current() && GameManager::Current()->result->Outcome() == "won"; }, 10));
    // The level is decided at its last match; the win is stored by its closing steps 0.4 s later.
    EXPECT_TRUE(Until([&] { return Prefs::GetInt("CurrentLevel") == n + 1; }, 1))
        << Prefs::GetInt("CurrentLevel");
    ASSERT_TRUE(session.CollectWin()) << "the complete panel waits for collect";
    // Home, with the next level and the coins of this win in the header.
    ASSERT_TRUE(Until([&] { return HomeShows(n + 1); }, 8)) << SceneName();
    EXPECT_EQ(homeVisits, n + 1);
  }
  ASSERT_TRUE(Until([&] { return OnLevel(4); }, 10));
}

// A level lost on its clock waits on the continue offer; declining it leads to the failed panel,
// whose retry places the same level again in the scene flow, and that level is then won and left.
TEST_F(BootFlowTest, ALostLevelIsRetriedThenWonThroughTheSceneFlow) {
  StartServer();
  Configure(server->Url());
  Prefs::SetInt("isOnBordingLevel", 4);
  Boot();
  ASSERT_TRUE(Until([&] { return Playable(); }, 30)) << SceneName();
  GameManager* gm = GameManager::Current();
  int attempts = Prefs::GetInt("AttemptCount");
  gm->clock->currentTime = 2;  // the clock nearly out
  gm->startTimer = true;
  ASSERT_TRUE(Until([] { return GameManager::Current()->result->Outcome() == "time"; }, 4));
  ASSERT_TRUE(session.PressWhenShown({"ContinueCloseButton"}, 3)) << "the continue offer waits";
  session.Advance(10);
  EXPECT_EQ(SceneName(), "GamePlay") << "nothing moves on by itself";
  EXPECT_EQ(Prefs::GetInt("CurrentLevel"), 1);
  // Declining once more passes the life warning (no win streak to warn of); the failed panel
  // then offers the retry.
  ASSERT_TRUE(session.PressWhenShown({"ContinueCloseButton"}, 3));
  ASSERT_TRUE(session.PressWhenShown({"RetryButton"}, 3));
  ASSERT_TRUE(Until([&] { return Playable() && GameManager::Current()->result->Outcome().empty(); }, 5));
  EXPECT_EQ(Prefs::GetInt("AttemptCount"), attempts + 1) << "the retry is one more attempt";
  ASSERT_TRUE(Service<LifeManager>::Get()) << "the loading scene keeps the lives controller";
  EXPECT_EQ(Service<LifeManager>::Get()->TotalLife(), 4) << "declining took one life";
  EXPECT_TRUE(Service<LifeManager>::Get()->isTimerOn);
  EXPECT_TRUE(Prefs::HasKey("SheduleAnNotificationForLifeRestored")) << "the life notice is scheduled";
  EXPECT_EQ(GameManager::Current()->levelText->text, "Lv. 1");
  auto board = session.CurrentBoard();
  ASSERT_TRUE(board);
  Win(*board, "level 1 after the retry");
  ASSERT_TRUE(session.CollectWin());
  ASSERT_TRUE(Until([&] { return HomeShows(2); }, 10)) << SceneName();
  ASSERT_TRUE(Until([&] { return OnLevel(2); }, 10));
}

// From a win to the next level, each scene change is the fade alone on the game's clock: home takes
// input within 1.5 s of the last coin landing, home's play opens the start panel within 0.3 s, its
// play opens a level that takes input within 1 s (a retry too), and the cover never says "Loading".
TEST_F(BootFlowTest, FromAWinToTheNextLevelEachSceneChangeIsTheFadeAlone) {
  StartServer();
  Configure(server->Url());
  Prefs::SetInt("isOnBordingLevel", 4);
  sw::testing::NewPlayerSession player(session);
  player.betweenUpdates = [n = 0]() mutable {
    if (++n % 4 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
  };
  int loadingShown = 0;
  session.onUpdate = [&](double) {
    SceneTransition* fade = SceneTransition::Instance.get();
    if (fade && fade->loadingText && fade->loadingText->isActiveAndEnabled() && fade->isCovering())
      ++loadingShown;
  };
  ASSERT_TRUE(player.Boot());
  ASSERT_TRUE(player.Until([&] { return player.HomeInteractive(); }, 30)) << SceneName();
  ASSERT_TRUE(player.PlayLevel(1)) << player.error();
  ASSERT_TRUE(player.PlayLevel(2)) << player.error();
  ASSERT_TRUE(player.PlayLevel(3, true)) << player.error();
  session.onUpdate = {};
  const std::map<std::string, double> limits = {{"last coin to home", 1.5},
                                                {"home play to start panel", 0.3},
                                                {"start panel play to level", 1.0},
                                                {"retry to level", 1.0}};
  std::map<std::string, int> seen;
  for (const auto& c : player.changes()) {
    ASSERT_TRUE(limits.count(c.what)) << c.what;
    EXPECT_LE(c.seconds, limits.at(c.what) + 1e-6) << c.what << " in " << c.part;
    ++seen[c.what];
  }
  EXPECT_EQ(seen["last coin to home"], 3);
  EXPECT_EQ(seen["home play to start panel"], 3);
  EXPECT_EQ(seen["start panel play to level"], 3);
  EXPECT_EQ(seen["retry to level"], 1);
  EXPECT_EQ(loadingShown, 0) << "every next scene was ready when the cover was up";
  EXPECT_TRUE(HomeShows(4));
}

// The last life lost: retry opens the lives panel, a refill by video fills it, and closing it brings
// the failed panel back, whose retry then plays the level.
TEST_F(BootFlowTest, WithTheLastLifeLostRetryGoesThroughTheLivesPanel) {
  StartServer();
  Configure(server->Url());
  Prefs::SetInt("isOnBordingLevel", 4);
  Prefs::SetInt("PlayerLife", 1);
  Boot();
  ASSERT_TRUE(Until([&] { return Playable(); }, 30)) << SceneName();
  ASSERT_TRUE(Service<LifeManager>::Get());
  EXPECT_EQ(Service<LifeManager>::Get()->TotalLife(), 1);
  ASSERT_NO_FATAL_FAILURE(LoseOnTheClockAndRetry());
  LifeManager* lives = Service<LifeManager>::Get();
  ASSERT_TRUE(Until([&] { return lives->isPanelOpen(); }, 3)) << "no life left: the lives panel";
  EXPECT_EQ(lives->TotalLife(), 0);
  EXPECT_FALSE(GameManager::Current()->result->Outcome().empty()) << "the level is not placed again";
  ASSERT_TRUE(session.PressWhenShown({"LivesRefillVideoButton"}, 3));
  EXPECT_EQ(lives->TotalLife(), 5);
  ASSERT_TRUE(session.PressWhenShown({"LivesOkButton"}, 3));
  ASSERT_TRUE(session.PressWhenShown({"RetryButton"}, 3)) << "the failed panel is back";
  ASSERT_TRUE(Until([&] { return Playable() && GameManager::Current()->result->Outcome().empty(); }, 5));
  EXPECT_EQ(lives->TotalLife(), 5);
}

// What a won, a lost and a quit level send to the publisher's warehouse, read back from the server:
// the level logs with their status, the funnel step of level 5 and the session logs of leaving.
TEST_F(BootFlowTest, WonLostAndQuitLevelsReachTheWarehouseInTheWireFormat) {
  StartServer();
  Configure(server->Url());
  QuorvelSettings sdk = QuorvelSettings::Current();
  sdk.flushIntervalSeconds = 0.2;  // real seconds: the send queue runs on its own thread
  QuorvelSettings::Set(sdk);
  Prefs::SetInt("isOnBordingLevel", 4);
  Prefs::SetInt("CurrentLevel", 5);  // the backend has no level 5: the built-in one stands in
  Boot();
  ASSERT_TRUE(Until([&] { return Playable(); }, 30)) << SceneName();
  // Lost on the clock and declined.
  ASSERT_NO_FATAL_FAILURE(LoseOnTheClockAndRetry());
  // Won and collected.
  ASSERT_TRUE(Until([&] { return Playable() && GameManager::Current()->result->Outcome().empty(); }, 5));
  auto board = session.CurrentBoard();
  ASSERT_TRUE(board);
  Win(*board, "level 5");
  ASSERT_TRUE(session.CollectWin());
  // Quit from the pause panel on level 6.
  ASSERT_TRUE(Until([&] { return Playable() && GameManager::Current()->levelText->text == "Lv. 6"; }, 15));
  Ref<GameManager> quitting = GameManager::Current();
  ASSERT_TRUE(session.PressWhenShown({"PauseButton"}, 3));
  ASSERT_TRUE(session.PressWhenShown({"PauseHomeButton"}, 3));
  for (int i = 0; i < 3 && SceneName() == "GamePlay" &&
                  GameManager::Current()->pause->quitStep != LevelPause::QuitStep::Leaving;
       ++i)
    session.PressWhenShown({"QuitButton"}, 3);
  ASSERT_TRUE(Until([&] { return GameManager::Current() && GameManager::Current() != quitting; }, 10))
      << "the level is left for a fresh scene";

  // Everything made so far reaches the warehouse within a few flushes.
  auto stored = [&](const std::string& event) {
    HttpRequest request;
    request.url = server->Url("/admin/events?event=" + event);
    request.headers = {{"Authorization", std::string("Bearer ") + sw::testing::kAdminToken}};
    auto j = ParseJsonChecked(HttpClient::Send(request).body);
    return j && j->is_object() ? (*j)["events"] : Json::array();
  };
  auto waitFor = [&](const std::string& event, size_t n) {
    for (int i = 0; i < 200 && stored(event).size() < n; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    return stored(event);
  };
  Json levels = waitFor("q_sdk_level_data", 3);
  ASSERT_EQ(levels.size(), 3u) << levels.dump();
  struct Want {
    int level, status;
  };
  const Want want[] = {{5, 0}, {5, 1}, {6, 0}};  // lost, won, quit
  for (size_t i = 0; i < 3; ++i) {
    const Json& d = levels[i]["data"];
    EXPECT_EQ(d["currentLevel$"], want[i].level) << i;
    EXPECT_EQ(d["status$"], want[i].status) << i;
    EXPECT_EQ(d["difficulty$"], "normal");
    EXPECT_TRUE(d["duration"].is_number_integer());
    EXPECT_TRUE(d["wave"].is_null());
    EXPECT_EQ(levels[i]["receipts"], 1);
  }
  EXPECT_EQ(levels[0]["data"]["failCount"], 1);
  EXPECT_EQ(levels[1]["data"]["playCount"], 2);
  EXPECT_EQ(levels[1]["data"]["level"], 5) << "the first pass raises the highest passed level";
  Json funnels = waitFor("q_sdk_funnel_data", 1);
  ASSERT_EQ(funnels.size(), 1u);
  EXPECT_EQ(funnels[0]["data"]["funnelName$"], "Level_Funnel");
  EXPECT_EQ(funnels[0]["data"]["action"], "LVL_1_TO_5");
  EXPECT_EQ(funnels[0]["data"]["priority$"], 0);
  Json sessions = waitFor("q_sdk_session_data", 2);
  ASSERT_EQ(sessions.size(), 2u) << "after the collect and after the quit";
  EXPECT_EQ(sessions[0]["data"]["gameMode$"], "CORE_GAMEPLAY");
  EXPECT_EQ(sessions[0]["data"]["currentLevel"], 5) << "the current level - 1 after the win";
  EXPECT_EQ(sessions[1]["data"]["currentLevel"], 5);
  EXPECT_FALSE(waitFor("q_sdk_resource_data", 1).empty()) << "the collected coins";
}

// The experiment answer of the real start-up: the second complete-panel variant and, below the
// target version, the update popup with its cancel button over the game.
TEST_F(BootFlowTest, TheExperimentAnswerPicksThePanelVariantAndOffersTheUpdate) {
  TempDir cfg;
  std::ofstream(cfg / "exp.json")
      << R"({"runningAbTesting":"panel","abTestingFields":["LevelCompleteVariant"],
      "configs":{"LevelCompleteVariant":2,"f_core_popupUpdate_minVersion_android":"0.0.1",
                 "f_core_popupUpdate_targetVersion_android":"99.0"}})";
  StartServer({"--experiments", (cfg / "exp.json").string()});
  Configure(server->Url());
  CorePopupForceUpdate::shownPopup = nullptr;
  Prefs::SetInt("isOnBordingLevel", 4);
  Boot();
  // The update offer comes over the home screen as the SDK's start-up ends; the player answers it
  // before pressing play.
  // (Its answer comes on the SDK's own thread: some real time per update, 7 s in all.)
  ASSERT_TRUE(session.AdvanceUntil(
      [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return CorePopupForceUpdate::shownPopup != nullptr;
      },
      60))
      << SceneName();
  QuorvelPopupForceUpdate* popup = CorePopupForceUpdate::shownPopup.get();
  EXPECT_TRUE(popup->groupOkCancel->activeSelf()) << "below the target only: update and cancel";
  EXPECT_FALSE(popup->groupOk->activeSelf());
  Button* cancel = nullptr;
  for (Button* b : popup->gameObject().GetComponentsInChildren<Button>())
    if (b->gameObject().name == "ButtonCancel") cancel = b;
  ASSERT_TRUE(cancel);
  cancel->Click();  // the popup lives over every scene, outside the gameplay scene the session presses in
  EXPECT_FALSE(popup->gameObject().activeSelf());
  ASSERT_TRUE(Until([&] { return Playable(); }, 30)) << SceneName();
  auto board = session.CurrentBoard();
  ASSERT_TRUE(board);
  Win(*board, "level 1");
  ASSERT_TRUE(Until([] { return GameManager::Current()->result->completeVariant != 0; }, 5));
  EXPECT_EQ(GameManager::Current()->result->completeVariant, 2) << "the experiment's variant";
  CorePopupForceUpdate::shownPopup = nullptr;
}

// Archive transfers that break off: the built-in levels stand in, at the boot and at the next level.
TEST_F(BootFlowTest, ArchivesThatNeverArriveStillLeaveAPlayableLevel) {
  StartServer({"--drop", "files"});
  Configure(server->Url());
  Prefs::SetInt("isOnBordingLevel", 4);
  Boot();
  ASSERT_TRUE(Until([&] { return Playable(); }, 30 + 15)) << SceneName();
  EXPECT_EQ(session.frameCount(), static_cast<int>(BuiltInLevels::DefaultLevelList()[0].frames.size()));
  auto board = session.CurrentBoard();
  ASSERT_TRUE(board);
  Win(*board, "level 1");
  ASSERT_TRUE(session.CollectWin()) << "the complete panel waits for collect";
  ASSERT_TRUE(Until([&] { return HomeShows(2); }, 15)) << SceneName();
  ASSERT_TRUE(Until([&] { return OnLevel(2); }, 15));
  EXPECT_EQ(session.frameCount(), static_cast<int>(BuiltInLevels::DefaultLevelList()[1].frames.size()));
}

#ifdef SHELFWISE_BIN
// `./play` without a display: the demo boots the game against the server to the home screen, plays
// and wins level 1, comes home and opens level 2, with a screenshot of each screen.
TEST_F(BootFlowTest, TheHeadlessDemoPlaysBootLevelOneAndOpensLevelTwo) {
  StartServer();
  fs::path out = dir.path() / "demo";
  fs::path password = dir.path() / "archive-password";
  std::ofstream(password) << kPassword;
  auto r = RunProgram({SHELFWISE_BIN, "--demo", "--out", out.string(), "--data",
                       (dir.path() / "demo-data").string(), "--server", server->Url(),
                       "--archive-password-file", password.string(), "--mode", "testing", "--verbose"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("level-1: won"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("level-2: open"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("30 seconds elapsed"), std::string::npos) << "the server answered";
  EXPECT_NE(r.output.find("home: level 2"), std::string::npos) << r.output;
  for (const char* f :
       {"boot-loading.png", "home-level-1.png", "level-1-timer-tutorial.png", "level-1-start.png",
        "level-1-playing.png", "level-1-won.png", "fade.png", "home-level-2.png", "level-2-start.png"})
    EXPECT_GT(fs::exists(out / f) ? fs::file_size(out / f) : 0, 1000u) << f;
}

// What a player or an operator reads after the same session (boot, level 1 won, home, level 2):
// without --verbose the terminal and shelfwise.log hold the one start line and warnings or errors
// only; with it the debugging lines too. Neither ever holds an id, the login token or a rich-text tag.
TEST_F(BootFlowTest, TheGameIsQuietWithoutVerboseAndNeverLogsIdsOrTokens) {
  StartServer();
  fs::path password = dir.path() / "archive-password";
  std::ofstream(password) << kPassword;
  const std::string account = "5e0c1a47-2b9d-4f61-8a3e-c7d2b04f9e18",
                    device = "b81f3c60-94ae-4d27-b5c1-0e6a7d2f48c3",
                    advertising = "f02d6b9e-37c4-4a1b-9e85-6c1d0a7b3f29";
  for (bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "--verbose" : "without --verbose");
    fs::path data = dir.path() / (verbose ? "verbose" : "quiet");
    fs::create_directories(data / "data" / "Sdk");
    std::ofstream(data / "data" / "Sdk" / "Data.txt")
        << R"({"Analytic_SDK_Data_Account_ID_Key":")" << account << R"(","Analytic_SDK_Data_Device_ID_Key":")"
        << device << "\"}";
    std::ofstream(data / "advertising_id") << advertising;
    std::vector<std::string> args = {
        SHELFWISE_BIN, "--demo",   "--out",       (data / "out").string(),   "--data",
        data.string(), "--server", server->Url(), "--archive-password-file", password.string(),
        "--mode",      "testing"};
    if (verbose) args.push_back("--verbose");
    auto r = RunProgram(args);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::ifstream in(data / "shelfwise.log");
    std::stringstream file;
    file << in.rdbuf();

    std::vector<std::string> secrets = {account, device, advertising};
    auto token = ParseJson(Files::ReadText(data / "secrets.json").value_or(""));
    ASSERT_TRUE(token && token->is_object() && (*token)["AUTH_TOKEN"].is_string()) << "the player registered";
    secrets.push_back((*token)["AUTH_TOKEN"].get<std::string>());
    std::ifstream machine("/etc/machine-id");  // the SDK's idFv, where the machine has one
    if (std::string id; std::getline(machine, id) && id.size() >= 8) secrets.push_back(id);
    for (const std::string& text : {r.output, file.str()}) {
      for (const auto& secret : secrets)
        EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in\n" << text;
      EXPECT_EQ(text.find("<color"), std::string::npos) << text;
      EXPECT_EQ(text.find("</color>"), std::string::npos) << text;
    }
    // Every line of both, by its level: the start line, warnings and errors; the rest only with --verbose.
    const std::string start = ", data " + data.string() + ", backend " + server->Url();
    for (int which = 0; which < 2; ++which) {
      std::istringstream lines(which == 0 ? r.output : file.str());
      int startLines = 0, debugLines = 0;
      for (std::string line; std::getline(lines, line);) {
        if (which == 1) line = line.size() > 20 ? line.substr(20) : "";  // "2027-01-03 07:19:04 "
        if (line.rfind("Shelfwise ", 0) == 0 && line.find(start) != std::string::npos)
          ++startLines;
        else if (line.rfind("WARNING: ", 0) != 0 && line.rfind("ERROR: ", 0) != 0)
          ++debugLines;
      }
      EXPECT_EQ(startLines, 1) << (which ? file.str() : r.output);
      if (verbose)
        EXPECT_GT(debugLines, 20) << (which ? file.str() : r.output);
      else
        EXPECT_EQ(debugLines, 0) << (which ? file.str() : r.output);
    }
    if (verbose) {
      for (const char* line : {"IS IPHONE OR PAD === ", "Sending message: q_sdk_level_data", "level-1: won"})
        EXPECT_NE(file.str().find(line), std::string::npos) << line;
      EXPECT_NE(file.str().find(device.substr(0, 4) + "\u2026(redacted)"), std::string::npos) << file.str();
    }
  }
}
#endif

#endif
