// The application loop's side of input: window points reach the game in play-area pixels, and a press
// on the bars around the play area starts nothing.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Physics2D.h"
#include "platform/Render.h"

using namespace sw;

namespace {
struct PressLog : Component {
  std::vector<std::string>* log;
  explicit PressLog(std::vector<std::string>* l) : log(l) {}
  void OnMouseDown() override { log->push_back("down"); }
};

void Mouse(Uint32 type, int x, int yFromTop) {
  SDL_Event e{};
  e.type = type;
  e.button.which = 0;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = yFromTop;
  SDL_PushEvent(&e);
}
}  // namespace

TEST(Application, WindowPointsReachTheGameInPlayAreaPixelsAndTheBarsTakeNoPress) {
  AppOptions o;
  o.headless = true;
  o.width = 1066;
  o.height = 600;
  ASSERT_TRUE(Application::Init(o));
  struct Down {
    ~Down() {
      Screen::SetPlayAspect(0);
      Application::Shutdown();
    }
  } down;
  EXPECT_EQ(Screen::width(), 338);  // 9:16 inside the wide window
  EXPECT_EQ(Screen::height(), 600);
  auto* cam = GameObject::Create("cam")->AddComponent<Camera>();
  cam->orthographicSize = 3;  // 100 pixels per world unit
  std::vector<std::string> log;
  auto* target = GameObject::Create("target");
  target->AddComponent<BoxCollider2D>()->size = {0.4f, 0.4f};
  target->AddComponent<PressLog>(&log);
  Application::Frame(1.f / 60);

  // A press on the left bar: nothing; in the middle of the window: the target at the play area's centre.
  Mouse(SDL_MOUSEBUTTONDOWN, 100, 300);
  Mouse(SDL_MOUSEBUTTONUP, 100, 300);
  Application::Frame(1.f / 60);
  EXPECT_TRUE(log.empty());
  Mouse(SDL_MOUSEBUTTONDOWN, 533, 300);
  Application::Frame(1.f / 60);
  EXPECT_EQ(log, std::vector<std::string>{"down"});
  EXPECT_NEAR(Input::mousePosition().x, 169, 1);
  EXPECT_NEAR(Input::mousePosition().y, 300, 1);
  Mouse(SDL_MOUSEBUTTONUP, 533, 300);
  Application::Frame(1.f / 60);
}
