// Delayed actions, curved flights, pools, focus, camera framing, press trigger and swipes.
#include <gtest/gtest.h>

#include <cmath>

#include "board/Global.h"
#include "board/PoolLooks.h"
#include "platform/Engine.h"
#include "platform/GameRandom.h"
#include "platform/Input.h"
#include "platform/Physics2D.h"
#include "platform/Render.h"
#include "platform/Time.h"
#include "platform/store/Prefs.h"
#include "platform/testing/ServicesTestSupport.h"
#include "play/ExtendedBehavior.h"
#include "play/MoveObjectWithAnimation.h"
#include "play/ObjectFocus.h"
#include "play/ObjectPooling.h"
#include "play/ScreenZoom.h"
#include "play/SpriteClick.h"
#include "play/SwipeManager.h"

using namespace sw;
using AT = MoveObjectWithAnimation::AnimationType;

namespace {

// Engine, input, Global and Prefs are state of the whole process, so they are reset on both sides
// of a test. The preferences live in the test's own folder, so nothing stored by one test reaches
// the next.
class MotionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    Input::Reset();
    Global::Reset();
    Prefs::Open(dir_ / "prefs.db");
    Screen::SetSize(1080, 1920);
    // A fixed seed makes random choices, such as the bend of a flight, the same on repeated runs.
    Random::InitState(7);
  }
  void TearDown() override {
    // Objects go while the preferences are still open. Prefs is closed last, ahead of dir_, which
    // deletes the file when the fixture is destroyed.
    Engine::Reset();
    Input::Reset();
    Global::Reset();
    Time::timeScale = 1;
    Prefs::Close();
  }
  // 1/64 s is exact in binary, so step counts convert to time without rounding: 32 steps are
  // exactly 0.5 s.
  static void Step(int n = 1, float dt = 1.f / 64) {
    for (int i = 0; i < n; ++i) Engine::Step(dt);
  }
  static Camera* MakeCamera() {
    auto* go = GameObject::Create("Main Camera");
    return go->AddComponent<Camera>();
  }
  sw::testing::TempDir dir_;
};

}  // namespace

TEST(AnimatedT, MatchesTheEasingTable) {
  struct Case {
    float t;
    AT type;
    float expected;
  };
  // The power curves agree with easing first and then smoothing by x*x*(3-2x). EaseIn at 0.5 gives
  // 0.125, then 0.015625 * 2.75 = 0.04296875; EaseOut starts from 1 - 0.125 = 0.875 and gives
  // 0.95703125. Linear is smoothed too, hence 0.15625 at 0.25. Time past the end counts as 1, as
  // unclamped smoothing would turn 1.5 into 0, and an unknown type gives the same as Linear.
  const Case cases[] = {
      {0.5f, AT::Linear, 0.5f},         {0.25f, AT::Linear, 0.15625f},
      {0.25f, AT::EaseInOut, 0.15625f}, {0.5f, AT::EaseIn, 0.04296875f},
      {0.5f, AT::Cubic, 0.04296875f},   {0.5f, AT::EaseOut, 0.95703125f},
      {0.5f, AT::Quadratic, 0.15625f},  {0.5f, AT::Quartic, 0.01123047f},
      {0.5f, AT::Quintic, 0.00286865f}, {0.25f, AT::Bounce, 0.75f},
      {0.5f, AT::Bounce, 0.f},          {0.f, AT::Elastic, 0.f},
      {1.f, AT::Elastic, 1.f},          {0.5f, AT::Elastic, 1.015625f},
      {1.f, AT::Linear, 1.f},           {0.f, AT::Quintic, 0.f},
      {1.5f, AT::Linear, 1.f},          {0.25f, static_cast<AT>(42), 0.15625f},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(MoveObjectWithAnimation::GetAnimatedT(c.t, c.type), c.expected, 1e-5)
        << "t " << c.t << " type " << static_cast<int>(c.type);
}

TEST_F(MotionTest, DelayedActionsRunOnRealTimeAndDieWithTheirOwner) {
  auto* owner = GameObject::Create("owner")->AddComponent<ExtendedBehavior>();
  auto* doomed = GameObject::Create("doomed")->AddComponent<ExtendedBehavior>();
  int fired = 0, doomedFired = 0;
  // With game time stopped, the actions can come due on real time alone.
  Time::timeScale = 0;
  owner->Wait(0.5f, [&] { ++fired; });
  ExtendedBehavior::Wait(doomed, 0.25f, [&] { ++doomedFired; });
  Step(10);
  // 10 steps are 0.156 s, so the action is still waiting when its owner goes.
  Destroy(&doomed->gameObject());  // before its 0.25 s are up
  Step(21);                        // 0.484 s in all
  EXPECT_EQ(fired, 0);
  // 33 steps are 0.516 s, just past the 0.5 s wait.
  Step(2);
  EXPECT_EQ(fired, 1);
  // One more second shows that the action does not repeat and that the destroyed owner's action
  // does not come late.
  Step(64);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(doomedFired, 0);
}

TEST_F(MotionTest, FlightEndsExactlyOnTargetAlongABentPath) {
  auto* owner = GameObject::Create("owner")->AddComponent<ExtendedBehavior>();
  auto* coin = GameObject::Create("coin");
  coin->transform().SetPosition({0, 0, 3});
  coin->transform().SetLocalScale({2, 2, 2});
  int done = 0;
  // Flies to x 4, y 0 in 1 s after a delay of 0.25 s. No z is passed, so the coin has to keep its
  // own 3.
  owner->StartCoroutine(MoveObjectWithAnimation::MoveObject(
      coin, 4, 0, 1.0f, 0.25f, AT::Linear, [&] { ++done; }, true));
  // 15 steps are 0.234 s.
  Step(15);  // still in the real-time delay
  EXPECT_EQ(coin->transform().position(), (Vector3{0, 0, 3}));
  float largestBend = 0, largestScale = 0;
  // At most 80 steps, or 1.25 s, which leaves room for the 1 s flight but ends the loop if the
  // callback never comes.
  for (int i = 0; i < 80 && !done; ++i) {
    Step();
    Vector3 p = coin->transform().position();
    EXPECT_FLOAT_EQ(p.z, 3);
    // Start and target both have y 0, so whatever y shows on the way is the bend.
    largestBend = std::max(largestBend, std::abs(p.y));
    largestScale = std::max(largestScale, coin->transform().localScale().x);
  }
  ASSERT_EQ(done, 1);
  // Compared exactly: the last step has to put the coin on the target, not merely close to it.
  EXPECT_EQ(coin->transform().position(), (Vector3{4, 0, 3}));
  EXPECT_FLOAT_EQ(coin->transform().localScale().x, 2);
  EXPECT_GT(largestBend, 0.29f);  // the side bend is 0.3 to 0.7 at the middle
  EXPECT_LT(largestBend, 0.71f);
  EXPECT_NEAR(largestScale, 3.f, 0.05f);  // 1.5 x at the middle
  Step(10);
  EXPECT_EQ(done, 1);
}

TEST_F(MotionTest, FlightOfADestroyedObjectEndsWithoutCompleting) {
  auto* owner = GameObject::Create("owner")->AddComponent<ExtendedBehavior>();
  auto* coin = GameObject::Create("coin");
  int done = 0;
  owner->StartCoroutine(MoveObjectWithAnimation::MoveObject(
      coin, 1, 1, 0.5f, 0, AT::EaseOut, [&] { ++done; }, false));
  Step(5);
  Destroy(coin);
  // 60 steps are 0.94 s, well past the 0.5 s flight. The owner that runs the coroutine is still
  // alive, so the flight itself has to notice that its coin is gone.
  Step(60);
  EXPECT_EQ(done, 0);
}

TEST_F(MotionTest, CoinPoolIsRoundRobinAndGrowsWhenEveryCoinIsOut) {
  auto* pool = GameObject::Create("ObjectPooling")->AddComponent<ObjectPooling>();
  Step();
  ASSERT_EQ(pool->coinObjectList.size(), 10u);
  std::vector<GameObject*> out;
  // Ten requests use up the ready coins. The eleventh finds the index back at slot 0 with that
  // coin still out, so the pool grows by one.
  for (int i = 0; i < 11; ++i) {
    GameObject* c = pool->GetCoinObject();
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->activeSelf());
    // Being active is what marks a coin as taken. The pool hands coins out inactive and leaves
    // switching them on to the caller.
    c->SetActive(true);  // in flight
    out.push_back(c);
  }
  EXPECT_EQ(pool->coinObjectList.size(), 11u);
  EXPECT_EQ(out[10], pool->coinObjectList[10].get());
  // Coin 3 comes back; the index has wrapped to 0, which is still out, so a new one is made...
  pool->ReturnObjectToPool(out[3], 0);
  // Only the slot at the index is looked at, so the idle coin 3 is passed over and the list grows
  // to 12.
  EXPECT_FALSE(pool->GetCoinObject()->activeSelf());
  EXPECT_EQ(pool->coinObjectList.size(), 12u);
  // ...and once the coin at the index is idle, exactly that coin is handed out.
  pool->ReturnObjectToPool(out[0], 0);
  EXPECT_EQ(pool->GetCoinObject(), out[0]);
  // Growing left the index at 0; handing out the coin in that slot moves it on to 1.
  EXPECT_EQ(pool->objectIndex, 1);
  // The coin's look: a face that spins.
  EXPECT_NE(out[0]->GetComponentInChildren<CoinSpin>(true), nullptr);
}

TEST_F(MotionTest, EffectPoolsHandOutTheFirstIdleAndTrailsNeedTheMagicBooster) {
  auto* pool = GameObject::Create("ObjectPooling")->AddComponent<ObjectPooling>();
  Step();
  EXPECT_TRUE(pool->magicTrailEffectList.empty());
  GameObject* a = pool->GetMatchEffectObject();
  // Active means in use, so the next request has to skip this one.
  a->SetActive(true);
  GameObject* b = pool->GetMatchEffectObject();
  EXPECT_NE(a, b);
  EXPECT_EQ(b, pool->effectObjectList[1].get());
  EXPECT_NE(a->GetComponent<SparkleBurst>(), nullptr);
  // b was never switched on, so the first round gets b again, the second gets the third effect,
  // and the third finds none idle and adds a fourth.
  for (int i = 0; i < 3; ++i) pool->GetMatchEffectObject()->SetActive(true);
  EXPECT_EQ(pool->effectObjectList.size(), 4u);  // 3 at start, one grown

  Engine::Reset();
  // Has to be set before the new pool starts up, because that is when the trail list is filled.
  Prefs::SetInt("magicLock", 1);
  auto* unlocked = GameObject::Create("ObjectPooling")->AddComponent<ObjectPooling>();
  Step();
  EXPECT_EQ(unlocked->magicTrailEffectList.size(), 10u);
  EXPECT_NE(unlocked->GetTrailEffectObject()->GetComponentInChildren<GlowTrail>(true), nullptr);
}

TEST_F(MotionTest, DelayedReturnToPoolWaitsForGameTime) {
  auto* pool = GameObject::Create("ObjectPooling")->AddComponent<ObjectPooling>();
  Step();
  GameObject* effect = pool->GetMatchEffectObject();
  effect->SetActive(true);
  pool->ReturnObjectToPool(effect, 0.5f);
  Time::timeScale = 0;
  // A full second of real time, twice the delay, but no game time passes.
  Step(64);
  EXPECT_TRUE(effect->activeSelf());
  Time::timeScale = 1;
  // 34 steps are 0.53 s of game time, just past the 0.5 s delay.
  Step(34);
  EXPECT_FALSE(effect->activeSelf());
}

TEST_F(MotionTest, CameraShowsTheSameWorldWidthOnEveryScreen) {
  // Half the kept width times height over width. The narrow 1080x1920 keeps 6, so 3 * 1920 / 1080
  // = 5.3333; the wide 600x1000 keeps 8, so 4 * 1000 / 600 = 6.6667.
  struct Case {
    int w, h;
    bool narrow;
    float halfHeight;
  };
  const Case cases[] = {{1080, 1920, true, 5.3333f},
                        {1536, 2048, false, 5.3333f},
                        {1170, 2532, true, 6.4923f},
                        {600, 1000, false, 6.6667f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
    Engine::Reset();
    Screen::SetSize(c.w, c.h);
    // Decides Global::isIPhone, which selects the width to keep, so it runs before the ScreenZoom
    // starts.
    ScreenZoom::DetectScreenShape();
    EXPECT_EQ(Global::isIPhone, c.narrow);
    Camera* camera = MakeCamera();
    auto* zoom = GameObject::Create("ScreenZoom")->AddComponent<ScreenZoom>();
    zoom->keepWidth = 6;
    zoom->keepWidth_iPad = 8;
    Step();
    EXPECT_NEAR(camera->orthographicSize, c.halfHeight, 1e-3);
  }
}

TEST_F(MotionTest, FocusLiftsTheObjectAboveTheDimmingForPresses) {
  auto* canvasGo = GameObject::Create("Canvas");
  canvasGo->AddComponent<Canvas>();
  auto* button = CreateUiObject("button", &canvasGo->transform(), {0, 0}, {300, 300});
  button->AddComponent<Image>();
  // Created after the button under the same canvas and covering the whole screen, so without focus
  // it takes the presses meant for the button.
  auto* dim = CreateUiObject("dim", &canvasGo->transform(), {0, 0}, {1080, 1920});
  dim->AddComponent<Image>()->color = Color::black();
  dim->SetActive(false);
  // Placed away from the button, so that finding it at the button's position later proves the
  // focus moved it.
  auto* arrow = CreateUiObject("arrow", &canvasGo->transform(), {400, 400}, {50, 50});
  arrow->SetActive(false);
  auto* msg = CreateUiObject("msg", &canvasGo->transform(), {0, -400}, {600, 100});
  auto* group = msg->AddComponent<CanvasGroup>();
  auto* focus = button->AddComponent<ObjectFocus>();
  focus->animInstantiateParent = dim;
  focus->animObject = arrow;
  focus->objectMsg = group;
  Step();
  Vector2 centre{540, 960};

  Time::timeScale = 0;  // fades run on real time
  focus->EnableFocus("unused", true);
  Step(20);  // 0.31 s
  EXPECT_TRUE(dim->activeSelf());
  EXPECT_NEAR(dim->GetComponent<Image>()->color.a, 0.95f, 1e-4);
  EXPECT_TRUE(arrow->activeSelf());
  EXPECT_EQ(arrow->transform().position(), button->transform().position());
  // The button gets a canvas of its own with a high sorting order, which lifts it above the
  // dimming without changing its parent.
  auto* layer = button->GetComponent<Canvas>();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->sortingOrder, 500);
  EXPECT_EQ(Input::HitTest(centre), button);  // above the dimming that covers it
  // 33 steps in all, 0.52 s: the message has finished fading in, later than the dimming.
  Step(13);
  EXPECT_NEAR(group->alpha, 1, 1e-4);

  focus->DisableFocus();
  EXPECT_FALSE(arrow->activeSelf());
  EXPECT_FALSE(dim->activeSelf());
  // The added canvas is checked after a step, whereas the arrow and the dimming are hidden at
  // once.
  Step();
  EXPECT_EQ(button->GetComponent<Canvas>(), nullptr);
  // DisableFocus hid the dimming; showing it again tells whether the button still sits above it.
  dim->SetActive(true);
  EXPECT_EQ(Input::HitTest(centre), dim);  // back under the dimming
}

TEST_F(MotionTest, SpriteClickFiresOnReleaseOrOnPress) {
  struct Case {
    SpriteClick::ClickType type;
    bool interactable;
    bool releaseOver;
    int afterPress, afterRelease;
  };
  // A Button fires on release, and only if the pointer is still over it. A Collider fires on the
  // press, wherever the release happens. With Interactable off neither fires.
  const Case cases[] = {{SpriteClick::ClickType::Button, true, true, 0, 1},
                        {SpriteClick::ClickType::Button, true, false, 0, 0},
                        {SpriteClick::ClickType::Collider, true, false, 1, 1},
                        {SpriteClick::ClickType::Button, false, true, 0, 0},
                        {SpriteClick::ClickType::Collider, false, true, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.type) << c.interactable << c.releaseOver);
    Engine::Reset();
    Input::Reset();
    MakeCamera();
    // Left at the origin in front of an unmoved camera, so it appears at the screen centre, {540,
    // 960}, where the press lands.
    auto* go = GameObject::Create("picture");
    go->AddComponent<BoxCollider2D>();
    auto* click = go->AddComponent<SpriteClick>();
    click->clickAs = c.type;
    click->Interactable = c.interactable;
    int fired = 0;
    click->OnClick.AddListener([&] { ++fired; });
    Step();
    Input::PointerDown(0, {540, 960});
    // Pointer events are seen by the components during a step, so one follows the press and
    // another the release.
    Step();
    EXPECT_EQ(fired, c.afterPress);
    Input::PointerUp(0, c.releaseOver ? Vector2{540, 960} : Vector2{100, 100});
    Step();
    EXPECT_EQ(fired, c.afterRelease);
  }
}

TEST_F(MotionTest, SwipesByDirectionLengthAndStartPoint) {
  struct Case {
    Vector2 from, to;
    bool withStartPoint;
    const char* expected;
  };
  // Screen y grows upwards. The larger axis decides: {540,960} to {560,800} moves 20 across and
  // 160 down, so it is "down". An even diagonal of 100 by 100 gives no direction, and 40 pixels
  // are too short where 140 are enough. In the last case the swipe is long enough but begins far
  // from the start point.
  const Case cases[] = {{{540, 960}, {540, 1100}, false, "up"},  {{540, 960}, {560, 800}, false, "down"},
                        {{540, 960}, {400, 950}, false, "left"}, {{540, 960}, {700, 990}, false, "right"},
                        {{540, 960}, {640, 1060}, false, ""},    {{540, 960}, {540, 1000}, false, ""},
                        {{540, 960}, {540, 1100}, true, "up"},   {{100, 100}, {100, 300}, true, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y);
    Engine::Reset();
    Input::Reset();
    MakeCamera();
    auto* swipe = GameObject::Create("swipe")->AddComponent<SwipeManager>();
    if (c.withStartPoint) swipe->startPoint = GameObject::Create("start");  // at the screen centre
    // Directions are appended, so a swipe reported twice or in two directions would not match the
    // expected word.
    std::string got;
    int began = 0;
    swipe->SwipeBegan.AddListener([&] { ++began; });
    swipe->UpSwipe.AddListener([&] { got += "up"; });
    swipe->DownSwipe.AddListener([&] { got += "down"; });
    swipe->LeftSwipe.AddListener([&] { got += "left"; });
    swipe->RightSwipe.AddListener([&] { got += "right"; });
    Step();
    Input::PointerDown(0, c.from);
    Step();
    Input::PointerMove(0, c.to);
    Step();
    Input::PointerUp(0, c.to);
    Step(2);
    EXPECT_EQ(got, c.expected);
    // The beginning is announced even for swipes that end up with no direction, including the one
    // far from the start point.
    EXPECT_EQ(began, 1);
  }
}
