// Pause, focus and quit reach components from the engine and from the window loop's SDL events.
#include <SDL.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/Application.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

using namespace sw;

namespace {
// Shared by all listeners, so entries show the order across objects. It outlives the objects and
// the engine, which lets a test read it after shutdown.
std::vector<std::string> gHeard;

struct Listener : Component {
  std::string tag;
  Ref<GameObject> destroyOnPause;  // destroyed by this listener's own pause handler
  explicit Listener(std::string t = "") : tag(std::move(t)) {}
  void OnApplicationPause(bool paused) override {
    gHeard.push_back(tag + (paused ? ".pause" : ".resume"));
    // The entry is recorded first, then the target goes at once, while the engine is still passing
    // the pause round.
    if (destroyOnPause) DestroyImmediate(destroyOnPause.get());
  }
  void OnApplicationFocus(bool focused) override { gHeard.push_back(tag + (focused ? ".focus" : ".blur")); }
  void OnApplicationQuit() override { gHeard.push_back(tag + ".quit"); }
};
}  // namespace

class AppLifecycle : public EngineTest {
 protected:
  // The list is global and keeps what earlier tests in the same process left, so each test starts
  // by emptying it.
  void SetUp() override {
    EngineTest::SetUp();
    gHeard.clear();
  }
};

TEST_F(AppLifecycle, ReachesActiveEnabledComponentsOnlyAndDropsRepeats) {
  GameObject::Create("a")->AddComponent<Listener>("a");
  auto* inactive = GameObject::Create("b");
  inactive->AddComponent<Listener>("b");
  inactive->SetActive(false);
  GameObject::Create("c")->AddComponent<Listener>("c")->SetEnabled(false);
  Step();

  Engine::SendApplicationPause(false);  // not paused yet: nothing to tell
  Engine::SendApplicationFocus(true);   // focused from the start
  EXPECT_TRUE(gHeard.empty());

  Engine::SendApplicationPause(true);
  Engine::SendApplicationPause(true);
  Engine::SendApplicationFocus(false);
  Engine::SendApplicationFocus(true);
  Engine::SendApplicationPause(false);
  Engine::SendApplicationQuit();
  Engine::SendApplicationQuit();
  // The second pause and the second quit add nothing, while the inactive "b" and the disabled "c"
  // are absent throughout.
  EXPECT_EQ(gHeard, (std::vector<std::string>{"a.pause", "a.blur", "a.focus", "a.resume", "a.quit"}));
  EXPECT_TRUE(Engine::isApplicationFocused());
  EXPECT_FALSE(Engine::isApplicationPaused());
}

TEST_F(AppLifecycle, ObjectDestroyedByAnEarlierHandlerIsNotCalled) {
  auto* first = GameObject::Create("first")->AddComponent<Listener>("first");
  auto* second = GameObject::Create("second");
  second->AddComponent<Listener>("second");
  // "second" is made later and would be told after "first". A dispatch that kept plain pointers
  // without checking them would call into a destroyed component here.
  first->destroyOnPause = second;
  Step();
  Engine::SendApplicationPause(true);
  EXPECT_EQ(gHeard, std::vector<std::string>{"first.pause"});
}

TEST_F(AppLifecycle, ObjectsOfASceneStillLoadingAreNotAwakeAndHearNothing) {
  SceneManager::RegisterScene("Next", [](Scene&) { GameObject::Create("n")->AddComponent<Listener>("n"); });
  auto op = SceneManager::LoadSceneAsync("Next");
  // Holds the loaded scene back from activation, so its objects exist without being awake however
  // many updates pass.
  op->allowSceneActivation = false;
  Step(3);
  Engine::SendApplicationPause(true);
  EXPECT_TRUE(gHeard.empty());
  op->allowSceneActivation = true;
  Step(2);
  // The engine stayed paused through the activation, so this is a real change and is sent. "n"
  // hears a resume although it never heard the pause.
  Engine::SendApplicationPause(false);
  EXPECT_EQ(gHeard, std::vector<std::string>{"n.resume"});
}

// The window loop turns SDL's window events into the same calls, and quit reaches components once
// when the program shuts down.
TEST(AppLifecycleWindow, SdlWindowEventsAndShutdownReachComponents) {
  gHeard.clear();
  AppOptions o;
  o.headless = true;
  o.width = o.height = 128;
  ASSERT_TRUE(Application::Init(o));
  GameObject::Create("w")->AddComponent<Listener>("w");
  Application::Frame(1.f / 60);
  // Each event gets a frame of its own, so the order heard is the order pushed and no two events
  // are handled together.
  auto push = [](Uint8 windowEvent) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = windowEvent;
    SDL_PushEvent(&e);
    Application::Frame(1.f / 60);
  };
  push(SDL_WINDOWEVENT_FOCUS_LOST);
  push(SDL_WINDOWEVENT_MINIMIZED);
  push(SDL_WINDOWEVENT_RESTORED);
  push(SDL_WINDOWEVENT_FOCUS_GAINED);
  // Quit has to go out before the objects are destroyed, or "w" could not record it.
  Application::Shutdown();
  EXPECT_EQ(gHeard, (std::vector<std::string>{"w.blur", "w.pause", "w.resume", "w.focus", "w.quit"}));
}
