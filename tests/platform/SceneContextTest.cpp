/*
 * Checks how controllers are registered in a scene's context under a type and looked up again by
 * that type, through the context itself, the active scene or a component's own scene. Each test
 * starts from one context and one level controller made by the fixture. Provide stores the
 * controller, and Get, Of and Near read it back or give null. Several tests destroy an object and
 * then call Step, so that the engine carries out the destruction before the next lookup.
 */
#include "platform/SceneContext.h"

#include "EngineFixture.h"
#include "platform/GameObject.h"

using namespace sw;

namespace {
// A lower layer's view of a controller, and a controller of a higher layer with a second base first,
// so the interface does not sit at the start of the object.
struct Clocked : Component {
  virtual int Seconds() const = 0;
};
struct Noise {
  virtual ~Noise() = default;
  int padding[4] = {1, 2, 3, 4};
};
struct LevelController : Noise, Clocked {
  int seconds = 42;
  int Seconds() const override { return seconds; }
};
}  // namespace

class SceneContextTest : public EngineTest {
 protected:
  // The base set-up goes first, since the lines after it already create engine objects.
  void SetUp() override {
    EngineTest::SetUp();
    context = MakeSceneContext();
    level = GameObject::Create("Level")->AddComponent<LevelController>();
  }
  // Plain pointers that own nothing: the objects go through the engine's Destroy, and no test
  // reads level after the Step that follows its destruction.
  SceneContext* context = nullptr;
  LevelController* level = nullptr;
};

TEST_F(SceneContextTest, AnInterfaceGivesTheControllerProvidedUnderIt) {
  context->Provide<Clocked>(level);
  Clocked* clocked = context->Get<Clocked>();
  ASSERT_NE(clocked, nullptr);
  // The cast moves the pointer past the Noise part. On a usual 64-bit build that part is a vtable
  // pointer plus four ints, 8 + 16 = 24 bytes, so passing on the object's start unadjusted would
  // call through the wrong vtable.
  EXPECT_EQ(clocked, static_cast<Clocked*>(level)) << "the interface part of the controller, not its start";
  EXPECT_EQ(clocked->Seconds(), 42);
  EXPECT_EQ(context->Get<LevelController>(), nullptr) << "only the types it was provided under";
  context->Provide<LevelController>(level);
  EXPECT_EQ(context->Get<LevelController>(), level);
}

TEST_F(SceneContextTest, ADestroyedControllerReadsAsNone) {
  context->Provide<Clocked>(level);
  // Nothing is withdrawn by hand here: the entry has to read as null because its component went
  // with the game object.
  Destroy(&level->gameObject());
  Step();
  EXPECT_EQ(context->Get<Clocked>(), nullptr);
}

TEST_F(SceneContextTest, ALaterProvisionReplacesAndNoneWithdraws) {
  auto* other = GameObject::Create("Other")->AddComponent<LevelController>();
  // A value other than the default 42 shows which of the two controllers answers.
  other->seconds = 7;
  context->Provide<Clocked>(level);
  context->Provide<Clocked>(other);
  ASSERT_NE(context->Get<Clocked>(), nullptr);
  EXPECT_EQ(context->Get<Clocked>()->Seconds(), 7);
  context->Provide<Clocked>(nullptr);
  EXPECT_EQ(context->Get<Clocked>(), nullptr);
}

TEST_F(SceneContextTest, NoContextGivesNothing) {
  EXPECT_EQ(SceneContext::Of<Clocked>(nullptr), nullptr);
  context->Provide<Clocked>(level);
  EXPECT_EQ(SceneContext::Of<Clocked>(context), static_cast<Clocked*>(level));
}

TEST_F(SceneContextTest, TheSceneOnScreenIsFoundByItsContextUntilItGoes) {
  context->Provide<Clocked>(level);
  SceneContext* found = SceneContext::Active();
  ASSERT_EQ(found, context);
  EXPECT_EQ(SceneContext::Of<Clocked>(found), static_cast<Clocked*>(level));
  Destroy(&context->gameObject());
  // Asked before any Step, so the answer has to change with the Destroy call and not with the
  // later clean-up.
  EXPECT_EQ(SceneContext::Active(), nullptr) << "a context on its way out is not found";
  Step();
  EXPECT_EQ(SceneContext::Active(), nullptr);
}

TEST_F(SceneContextTest, AnInterfaceHandedOverReadsAsNoneOnceItsComponentIsGone) {
  InterfaceRef<Clocked> clock = level;
  // Noise does not derive from Component, so a Noise pointer alone cannot tell that its object is
  // gone. The reference is made from the controller, which is a component.
  InterfaceRef<Noise> noise = level;
  ASSERT_TRUE(clock);
  EXPECT_EQ(clock->Seconds(), 42);
  EXPECT_EQ(noise.get(), static_cast<Noise*>(level));
  EXPECT_FALSE(InterfaceRef<Clocked>()) << "an empty one reads as none";
  Destroy(&level->gameObject());
  Step();
  EXPECT_FALSE(clock);
  EXPECT_EQ(noise.get(), nullptr);
}

TEST_F(SceneContextTest, AComponentReachesItsOwnScenesContextWhileTheSceneIsBuiltInTheBackground) {
  context->Provide<Clocked>(level);
  LevelController* next = nullptr;
  GameObject* deep = nullptr;
  // The builder writes to this test's locals by reference, so it may run only while the test does.
  SceneManager::RegisterScene("Next", [&](Scene&) {
    SceneContext* own = MakeSceneContext();
    next = GameObject::Create("NextLevel")->AddComponent<LevelController>();
    next->seconds = 9;
    own->Provide<Clocked>(next);
    GameObject* board = GameObject::Create("Board");
    // Slot sits under Frame under Board, and the context is not one of their parents, so climbing
    // the hierarchy alone would not find it.
    deep = GameObject::Create("Slot", &GameObject::Create("Frame", &board->transform())->transform());
  });
  auto op = SceneManager::LoadSceneAsync("Next");
  // Holds the load between built and shown, so two scenes with their own contexts exist at once:
  // 42 on screen, 9 in the background.
  op->allowSceneActivation = false;
  Step(3);
  // Shows that the builder has run; the lines below dereference the pointer.
  ASSERT_NE(deep, nullptr);
  ASSERT_NE(SceneContext::Near<Clocked>(*deep), nullptr);
  EXPECT_EQ(SceneContext::Near<Clocked>(*deep)->Seconds(), 9) << "its own scene's, not the one on screen";
  EXPECT_EQ(SceneContext::Near<Clocked>(*level), static_cast<Clocked*>(level));
  EXPECT_EQ(SceneContext::Of<Clocked>(SceneContext::Active()), static_cast<Clocked*>(level));
  op->allowSceneActivation = true;
  Step(2);
  EXPECT_EQ(SceneContext::Near<Clocked>(*deep), static_cast<Clocked*>(next));
  Destroy(&next->gameObject());
  Step();
  EXPECT_EQ(SceneContext::Near<Clocked>(*deep), nullptr) << "a controller gone since reads as none";
}
