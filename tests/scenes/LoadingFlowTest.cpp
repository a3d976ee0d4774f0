// The loading scene's controller and its small parts, without a backend: the scene it chooses, the
// order of its waits, the bar, the screen class, the network-type text and the geolocation answer.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "ads/MediationAdsManager.h"
#include "board/Global.h"
#include "content/APIManager.h"
#include "content/ContentSettings.h"
#include "content/CountryInfoManager.h"
#include "content/NetworkTypeChecker.h"
#include "content/RemoteConfigManager.h"
#include "content/levels/BuiltInLevels.h"
#include "home/HomeScreen.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/device/Connectivity.h"
#include "platform/device/Device.h"
#include "platform/store/Prefs.h"
#include "platform/store/Secrets.h"
#include "play/GameManager.h"
#include "progression/RectSliderPrgress.h"
#include "progression/SceneTransition.h"
#include "scenes/LoadingManager.h"
#include "services/DeveloperMode.h"
#include "support/BoardSession.h"
#include "support/FreshStore.h"

using namespace sw;

// Boots the game headless into its loading scene and checks what the boot decides, waits for and
// opens. The fixture gives a test a fresh store, its own secrets file and a reachable recorded
// network; Boot then sets the content mode and starts the session. From there a test advances
// simulated time, raises service flags or stores a token by hand, and reads the result from
// LoadingManager, the active scene and the captured log. The plain tests at the end need no boot:
// they call static functions or step the engine directly, and reset the global state they touch.
class LoadingFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = std::make_unique<FreshStore>("loading");
    // The process id in the name keeps test processes that run side by side from sharing a secrets
    // file. TearDown builds the same name again to delete it.
    Secrets::Open(std::filesystem::temp_directory_path() /
                  ("shelfwise-loading-secrets-" + std::to_string(::getpid()) + ".json"));
    // A stored token counts as a finished registration, so one left behind would let the boot run
    // past the wait that the live-mode test checks.
    Secrets::Delete("AUTH_TOKEN");
    Device::SetMode(DeviceMode::Recording);
    Connectivity::SetRecordedReachable(true);
    Debug::SetEcho(false);
    Global::Reset();
  }
  void TearDown() override {
    // The session ends first, while the secrets and the store that its scenes may still use are
    // open.
    session.End();
    DeveloperMode::isDeveloperMode = false;
    Connectivity::SetRecordedReachable(true);
    Secrets::Delete("AUTH_TOKEN");
    Secrets::Close();
    // With an error code, remove reports a failure here instead of throwing out of TearDown.
    std::error_code ec;
    std::filesystem::remove(std::filesystem::temp_directory_path() /
                                ("shelfwise-loading-secrets-" + std::to_string(::getpid()) + ".json"),
                            ec);
    store_.reset();
  }
  // No backend, no geolocation: the boot goes straight from the network check to LoadGameData.
  void Boot(const std::string& mode) {
    ContentSettings settings;
    settings.mode = mode;
    // The mode has to be in place before BeginGame, because the boot it starts depends on it.
    ContentSettings::Set(settings);
    session.BeginGame(BoardSession::Options{});
  }
  // Reads the bar's history from the log. The prefix is 20 characters long, so "Slider progess set
  // :0.1" yields "0.1". Its spelling must match the logged text exactly, or the list stays empty.
  std::vector<std::string> BarSteps() const {
    std::vector<std::string> out;
    for (const auto& l : log.Lines())
      if (l.text.rfind("Slider progess set :", 0) == 0) out.push_back(l.text.substr(20));
    return out;
  }
  BoardSession session;
  // GoogleTest builds a new fixture for every test, so BarSteps sees only the lines of the current
  // one.
  LogCapture log;

 private:
  std::unique_ptr<FreshStore> store_;
};

// Stored progress up to 3 leads to GamePlay and 4 or more to HomeScreen; 3 and 4 in the table pin
// that edge.
TEST_F(LoadingFlowTest, OnboardingProgressChoosesTheNextScene) {
  struct Case {
    int stored;  // -1: a new player
    bool developer;
    const char* scene;
  } cases[] = {{-1, false, "GamePlay"},  {2, false, "GamePlay"},   {3, false, "GamePlay"},
               {4, false, "HomeScreen"}, {9, false, "HomeScreen"}, {-1, true, "GamePlay"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored) + (c.developer ? " developer" : ""));
    // SetUp runs once for the whole table, so every row clears up after the one before: the old
    // session ends before its prefs are wiped.
    session.End();
    Prefs::DeleteAll();
    // For -1 the key stays absent, which is how a new player looks, rather than holding a negative
    // number.
    if (c.stored >= 0) Prefs::SetInt("isOnBordingLevel", c.stored);
    DeveloperMode::isDeveloperMode = c.developer;
    Boot("testing");
    // The service is checked for null first because the wait may begin before the loading scene
    // has registered its manager. An empty nextScene means that nothing is chosen yet.
    ASSERT_TRUE(session.AdvanceUntil(
        [] { return Service<LoadingManager>::Get() && !Service<LoadingManager>::Get()->nextScene.empty(); },
        2));
    EXPECT_EQ(Service<LoadingManager>::Get()->nextScene, c.scene);
    // Developer mode also writes the progress itself: 3, the last value that still leads to
    // GamePlay.
    if (c.developer) {
      EXPECT_EQ(Prefs::GetInt("isOnBordingLevel"), 3);
      EXPECT_EQ(Prefs::GetInt("homePlayInfo"), 1);
    }
  }
}

// Live mode waits for every service in turn, the bar stepping as each arrives; the backend never
// answers here, so the flags are raised by hand, one at a time.
TEST_F(LoadingFlowTest, LiveModeWaitsForEachServiceInTurnAndOpensTheSceneOnce) {
  Prefs::SetInt("isOnBordingLevel", 4);
  Boot("live");
  ASSERT_TRUE(session.AdvanceUntil(
      [] { return Service<LoadingManager>::Get() && Service<LoadingManager>::Get()->loadGameDataCall; }, 2));
  // The idle second gives a boot that doesn't wait the time to log a step; the same pause follows
  // the later stages.
  session.Advance(1);
  EXPECT_TRUE(BarSteps().empty()) << "the backend client is not ready";
  APIManager::instance->isAPIManagerReady = true;
  ASSERT_TRUE(session.AdvanceUntil([&] { return BarSteps().size() == 1; }, 3)) << "ads initialised";
  session.Advance(1);
  EXPECT_EQ(BarSteps(), std::vector<std::string>{"0.1"}) << "remote configuration has not arrived";
  RemoteConfigManager::instance->isDataRetrived = true;
  // Remote configuration releases three steps in a row, 0.2 to 0.4. Waiting for at least four and
  // comparing after another second also catches a step too many.
  ASSERT_TRUE(session.AdvanceUntil([&] { return BarSteps().size() >= 4; }, 3));
  session.Advance(1);
  EXPECT_EQ(BarSteps(), (std::vector<std::string>{"0.1", "0.2", "0.3", "0.4"})) << "nobody registered yet";
  // Only the presence of a token matters here; it stands for the registration and lets the last
  // two steps, 0.8 and 1, follow.
  Secrets::Set("AUTH_TOKEN", "token-of-a-registered-guest");
  // Past the onboarding the boot lands on the home screen.
  ASSERT_TRUE(session.AdvanceUntil([] { return SceneManager::GetActiveScene().name == "HomeScreen"; }, 5));
  EXPECT_EQ(BarSteps(), (std::vector<std::string>{"0.1", "0.2", "0.3", "0.4", "0.8", "1"}));
  EXPECT_TRUE(log.Contains("Level load call in starting..."));
  // Each home scene that becomes active has its own home screen controller.
  Ref<HomeScreen> first = HomeScreen::Current();
  ASSERT_TRUE(first);
  // 32 seconds outlast the loading scene's 30-second time-out. Had it opened the home scene again,
  // a new controller would have replaced the first.
  session.Advance(32);
  EXPECT_EQ(HomeScreen::Current(), first.get())
      << "the time-out of the destroyed loading scene opens nothing";
}

// The test never raises isDataRetrived, yet the home screen opens; the steps 0.2 to 0.4 of live
// mode are absent from the bar.
TEST_F(LoadingFlowTest, TestingModeWaitsOnlyForTheBackendTheRegistrationAndTheLevel) {
  Prefs::SetInt("isOnBordingLevel", 4);
  Boot("testing");
  ASSERT_TRUE(session.AdvanceUntil(
      [] { return Service<LoadingManager>::Get() && Service<LoadingManager>::Get()->loadGameDataCall; }, 2));
  APIManager::instance->isAPIManagerReady = true;
  Secrets::Set("AUTH_TOKEN", "token-of-a-registered-guest");
  ASSERT_TRUE(session.AdvanceUntil([] { return SceneManager::GetActiveScene().name == "HomeScreen"; }, 5));
  EXPECT_EQ(BarSteps(), (std::vector<std::string>{"0.1", "0.8", "1"}));
}

TEST_F(LoadingFlowTest, WithoutANetworkTheNoInternetPanelStaysAndNothingTimesOut) {
  Connectivity::SetRecordedReachable(false);
  Boot("testing");
  // Longer than the 30-second time-out, so its missing log line shows that the time-out does not
  // run while the game is stopped offline.
  session.Advance(40);
  ASSERT_TRUE(Service<LoadingManager>::Get());
  EXPECT_TRUE(Service<LoadingManager>::Get()->isStopedGame);
  EXPECT_FALSE(Service<LoadingManager>::Get()->loadGameDataCall);
  EXPECT_TRUE(SceneManager::GetActiveScene().Find("NoInternet")->activeSelf());
  EXPECT_FALSE(SceneManager::GetActiveScene().Find("LoadingText")->activeSelf());
  EXPECT_FALSE(log.Contains("30 seconds elapsed"));
  Connectivity::SetRecordedReachable(true);
  ASSERT_TRUE(session.AdvanceUntil([] { return Service<LoadingManager>::Get()->loadGameDataCall; }, 1));
  EXPECT_FALSE(SceneManager::GetActiveScene().Find("NoInternet")->activeSelf());
  EXPECT_TRUE(SceneManager::GetActiveScene().Find("LoadingText")->activeSelf());
  // The loading text runs its four steps.
  std::set<std::string> texts;
  // Stepping one frame at a time catches every text on the way, and comparing the whole set
  // rejects a fifth text as well as a missing one.
  for (int i = 0; i < 80; ++i) {
    session.Step(1);
    texts.insert(SceneManager::GetActiveScene().Find("LoadingText")->GetComponent<Text>()->text);
  }
  EXPECT_EQ(texts, (std::set<std::string>{"Loading", "Loading.", "Loading..", "Loading..."}));
}

// A scene change is the fade alone when the next scene is ready: built while the cover comes up,
// opened as soon as it is up, with neither the "Loading" text nor the turning rays.
TEST_F(LoadingFlowTest, ASceneChangeIsTheFadeAloneWhenTheNextSceneIsReady) {
  Prefs::SetInt("isOnBordingLevel", 4);
  Boot("testing");
  // No service is raised here, so the limit of 40 seconds leaves room for the 30-second time-out
  // to pass.
  ASSERT_TRUE(session.AdvanceUntil([] { return SceneManager::GetActiveScene().name == "HomeScreen"; }, 40));
  SceneTransition* fade = SceneTransition::Instance.get();
  ASSERT_TRUE(fade && fade->bgRay && fade->loadingText);
  // Lets the fade that brought up the home screen finish, so that the frames counted below belong
  // to the new one alone.
  session.Advance(1);
  ASSERT_FALSE(fade->isTransitioning());
  fade->LoadSceneWithFade("GamePlay");
  int frames = 0, loadingShown = 0;
  float turned = 0;
  // The cap of 600 frames ends the loop if the scene never opens; the name check after it then
  // fails.
  while (SceneManager::GetActiveScene().name != "GamePlay" && frames < 600) {
    session.Step(1);
    ++frames;
    loadingShown += fade->loadingText->gameObject().activeInHierarchy() ? 1 : 0;
    // Keeps the largest angle of any frame, so rays that turn and come back are noticed too.
    turned = std::max(turned, std::fabs(fade->bgRay->transform().localRotation()));
  }
  EXPECT_EQ(SceneManager::GetActiveScene().name, "GamePlay");
  // The fade-in is half a second: the scene opens a frame or two after it.
  EXPECT_GE(frames, 30);
  // At 60 frames a second the half-second fade takes 30 frames, which leaves three for opening the
  // scene.
  EXPECT_LE(frames, 33);
  EXPECT_EQ(loadingShown, 0);
  EXPECT_LT(turned, 0.01f);
  session.Step(2);
  EXPECT_FALSE(fade->isTransitioning()) << "the cover is going";
  session.Advance(0.6f);
  EXPECT_FALSE(fade->isCovering());
}

// Height over width decides: 1920/1080 is about 1.78 and a phone, 1000/600 about 1.67 and not. A
// landscape screen falls well below both.
TEST(ScreenClass, TallNarrowScreensArePhones) {
  struct Case {
    int w, h;
    bool phone;
  } cases[] = {
      {1080, 1920, true}, {1536, 2048, false}, {540, 960, true}, {600, 1000, false}, {1920, 1080, false}};
  for (const auto& c : cases) {
    Global::ScreenClass(c.w, c.h);
    EXPECT_EQ(Global::isIPhone, c.phone) << c.w << "x" << c.h;
    EXPECT_EQ(Global::width, c.w);
    EXPECT_EQ(Global::height, c.h);
  }
  Global::Reset();
}

TEST(LoadingBar, GrowsAtItsSpeedToTheTargetAndCompletesOnceAtTheEnd) {
  Engine::Reset();
  auto* go = CreateUiObject("Bar", nullptr, {0, 0}, {0, 10});
  auto* bar = go->AddComponent<RectSliderPrgress>();
  bar->StartFrom = 100;
  bar->EndAt = 1100;
  // The range is set first, because the reset puts the width at StartFrom.
  bar->ResetSlider();
  int completions = 0;
  bar->onSliderComplete = [&] { ++completions; };
  // Turns seconds into whole frames of 1/60; adding 0.5 rounds to the nearest, so a float just
  // under 72 still gives 72 frames.
  auto run = [](float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) Engine::Step(1.f / 60);
  };
  run(0.1f);
  EXPECT_FLOAT_EQ(bar->width(), 100);
  bar->SetValue(0.5f);  // target 600: one second at 500 a second
  run(0.5f);
  // Half a second at 500 a second adds 250 to the starting 100. The tolerance of 10 covers one
  // frame's growth, about 8.3.
  EXPECT_NEAR(bar->width(), 350, 10);
  run(0.6f);
  EXPECT_FLOAT_EQ(bar->width(), 600) << "exactly the target";
  EXPECT_EQ(completions, 0);
  bar->SetValue(1);
  run(1.2f);
  EXPECT_FLOAT_EQ(bar->width(), 1100);
  // The bar is already full, so this extra second would reveal a completion that fires on every
  // frame.
  run(1);
  EXPECT_EQ(completions, 1);
  bar->ResetSlider();
  EXPECT_FLOAT_EQ(bar->width(), 100);
  Engine::Reset();
}

TEST(NetworkType, SubtypeCodesName3G4G5GAndWifiIsUnknown) {
  // Code 13 would read as 4G, but a missing connection takes precedence over the code.
  EXPECT_EQ(NetworkTypeChecker::FromSubtype(false, 13), "No Connection");
  for (int code : {8, 9, 10, 15}) EXPECT_EQ(NetworkTypeChecker::FromSubtype(true, code), "3G") << code;
  EXPECT_EQ(NetworkTypeChecker::FromSubtype(true, 13), "4G");
  EXPECT_EQ(NetworkTypeChecker::FromSubtype(true, 20), "5G");
  EXPECT_EQ(NetworkTypeChecker::FromSubtype(true, 0), "Unknown") << "Wi-Fi";
  EXPECT_EQ(NetworkTypeChecker::FromSubtype(true, 3), "Unknown");
}

TEST(Geolocation, OnlyARealAnswerReplacesTheStoredCountry) {
  FreshStore store("geo");
  Prefs::SetString("COUNTRY_OF_PLAYER", "Norway");
  Prefs::SetString("COUNTRY_CODE_OF_PLAYER", "NO");
  // Covers an empty body, broken JSON, a wrong top-level type, absent fields, a provider's failure
  // reply and fields of the wrong type.
  for (const char* bad : {"", "not json", "[1,2]", "{}", R"({"status":"fail","message":"quota"})",
                          R"({"country_name": 5, "country_code": []})"}) {
    EXPECT_FALSE(CountryInfoManager::StoreGeolocation(bad)) << bad;
    EXPECT_EQ(Prefs::GetString("COUNTRY_OF_PLAYER"), "Norway") << bad;
  }
  // Well-formed JSON with both fields as strings, so it is the 100,000-character name that gets it
  // refused.
  std::string huge = R"({"country_name":")" + std::string(100000, 'x') + R"(","country_code":"XX"})";
  EXPECT_FALSE(CountryInfoManager::StoreGeolocation(huge));
  EXPECT_TRUE(CountryInfoManager::StoreGeolocation(R"({"country_name":"Germany","country_code":"DE"})"));
  EXPECT_EQ(Prefs::GetString("COUNTRY_OF_PLAYER"), "Germany");
  EXPECT_EQ(Prefs::GetString("COUNTRY_CODE_OF_PLAYER"), "DE");
}
