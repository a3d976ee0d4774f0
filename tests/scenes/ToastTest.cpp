// The game's toast line on the gameplay scene: in front of every layer, clear of the shelves of the
// level in play, in the player's language, and gone by itself (also while the game is paused).
#include <gtest/gtest.h>

#include "board/FrameMatch3.h"
#include "content/levels/LevelGenerator.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/store/Prefs.h"
#include "scenes/GamePlayScene.h"
#include "services/LocalizationManager.h"
#include "services/Toast.h"
#include "services/ToastManager.h"
#include "support/GamePlayFixture.h"

using namespace sw;

class ToastTest : public GamePlayFixture {
 protected:
  GameObject* line() { return ToastManager::instance ? ToastManager::instance->toastLine.get() : nullptr; }
  Text* label() { return ToastManager::instance ? ToastManager::instance->messagePrinter.get() : nullptr; }
};

// Shelves live in the world and the line on a canvas, so both are compared in screen coordinates.
// Each level gets its own session, as the layout of shelves differs between levels.
TEST_F(ToastTest, TheLineNeverCoversAShelfOfTheLevelInPlay) {
  for (int levelNo : {1, 12, 45, 90, 160, 200}) {
    SCOPED_TRACE(levelNo);
    session.Begin(GamePlayScene::SessionOptions());
    auto level = LevelGenerator::Make(levelNo);
    ASSERT_TRUE(level);
    session.Place(level->level);
    session.Advance(0.5f);
    Toast::Show("Rewarded video unavailable");
    session.Step(2);
    ASSERT_TRUE(line() && line()->activeInHierarchy());
    auto* rt = line()->GetComponent<RectTransform>();
    Camera* cam = Camera::main();
    ASSERT_TRUE(cam);
    int checked = 0;
    for (int f = 0; f < session.frameCount(); ++f) {
      // A frame index may have no frame behind it.
      if (!session.frame(f)) continue;
      for (Renderer* r : session.frame(f)->gameObject().GetComponentsInChildren<Renderer>()) {
        Rect b = r->WorldBounds();
        // A 5 by 5 grid that includes corners and edges: bounds 4 wide are tested at offsets 0, 1,
        // 2, 3 and 4.
        for (int i = 0; i <= 4; ++i)
          for (int j = 0; j <= 4; ++j) {
            Vector3 w{b.x + b.width * i / 4, b.y + b.height * j / 4, 0};
            Vector3 s = cam->WorldToScreenPoint(w);
            ++checked;
            EXPECT_FALSE(rt->ContainsScreenPoint({s.x, s.y}))
                << "frame " << f << " " << r->gameObject().name << " at " << w.x << "," << w.y;
          }
      }
    }
    // Guards against an empty pass when no frame or renderer was found.
    EXPECT_GT(checked, 0);
    session.End();
  }
}

// A message that is a key is translated, any other is shown unchanged. The font follows the
// language in both cases, as the third row shows.
TEST_F(ToastTest, AKeyShowsInThePlayersLanguageAndThePlainTextAsItIs) {
  session.Begin(GamePlayScene::SessionOptions());
  struct Case {
    const char* language;
    const char* message;
    const char* shown;
    const char* font;
  } cases[] = {
      {"English", "No video available..!!", "No video available..!!", "NotoSans-Bold"},
      {"Japanese", "No video available..!!", "動画がありません！", "NotoSansCJK-Bold"},
      {"Japanese", "Just this text", "Just this text", "NotoSansCJK-Bold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.message);
    // Changed while the session runs: the next ShowToast must pick the new language up without a
    // restart.
    Prefs::SetString(LocalizationManager::kSelectedLanguageKey, c.language);
    ToastManager::instance->ShowToast(c.message);
    session.Step(1);
    ASSERT_TRUE(label());
    EXPECT_EQ(label()->text, c.shown);
    EXPECT_EQ(label()->font, c.font);
  }
}

TEST_F(ToastTest, TheLineGoesByItselfEvenWhileTheGameIsPausedAndARepeatStartsItOver) {
  session.Begin(GamePlayScene::SessionOptions());
  Time::timeScale = 0;  // the pause panel stops game time
  Toast::Show("first");
  session.Advance(1.5f);
  ASSERT_TRUE(line()->activeInHierarchy());
  Toast::Show("second");  // a new notice restarts the line's time
  // Three seconds after the first notice and 1.5 after the second. The last check shows that a
  // notice lasts less than 2.5 seconds, so the line can still be up only because the second one
  // restarted its time.
  session.Advance(1.5f);
  EXPECT_TRUE(line()->activeInHierarchy());
  EXPECT_EQ(label()->text, "second");
  session.Advance(1.0f);
  EXPECT_FALSE(line()->activeInHierarchy()) << "gone after its time";
  // The time scale is static and would stay at zero for whatever runs next.
  Time::timeScale = 1;
}

// The line is made by whichever scene first asks for it, and a scene may be built in the background
// before it wakes (the next level prepared during the fade). Either way the line is whole and shows
// a notice in that scene and in the scenes after it.
TEST(ToastLine, ShowsWhereverTheSceneThatMadeItWasBuilt) {
  struct Case {
    const char* name;
    bool background;
  } cases[] = {{"built on screen", false}, {"built in the background", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine::Reset();
    SceneManager::RegisterScene("Maker", [](Scene&) { ToastManager::CreateGameToast(); });
    SceneManager::RegisterScene("Next", [](Scene&) { GameObject::Create("Plain"); });
    if (c.background) {
      auto op = SceneManager::LoadSceneAsync("Maker");
      op->allowSceneActivation = false;
      for (int i = 0; i < 3; ++i) Engine::Step(1.f / 60);
      op->allowSceneActivation = true;
    } else {
      SceneManager::LoadScene("Maker");
    }
    for (int i = 0; i < 2; ++i) Engine::Step(1.f / 60);
    ASSERT_EQ(SceneManager::GetActiveScene().name, "Maker");
    for (const char* scene : {"Maker", "Next"}) {
      SCOPED_TRACE(scene);
      if (SceneManager::GetActiveScene().name != scene) {
        SceneManager::LoadScene(scene);
        for (int i = 0; i < 2; ++i) Engine::Step(1.f / 60);
      }
      EXPECT_TRUE(Toast::Show("Just this text"));
      for (int i = 0; i < 30; ++i) Engine::Step(1.f / 60);
      ToastManager* t = ToastManager::instance.get();
      ASSERT_TRUE(t);
      ASSERT_TRUE(t->toastLine && t->messagePrinter) << "the line was never built";
      EXPECT_TRUE(t->toastLine->activeInHierarchy());
      EXPECT_EQ(t->messagePrinter->text, "Just this text");
    }
  }
  Engine::Reset();
}
