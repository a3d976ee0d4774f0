/*
 * Steps animators by hand through the fixture's Step and checks which events fire, in what order,
 * and where the state stands afterwards. MakeAnimator hooks a listener that appends event names to
 * fired, so comparing that list checks order and count together. A test adds states first, then
 * calls Play, then steps; nothing fires before a step. Tests that loop over cases call
 * Engine::Reset and clear fired for each one, because the fixture is shared by all the cases of a
 * test.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/Animator.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Time.h"

using namespace sw;

namespace {

constexpr float kDt = 1.f / 64;  // exact binary steps, so event times land on known updates

class AnimatorTest : public EngineTest {
 protected:
  // An animator whose listener appends every event name to fired.
  Animator* MakeAnimator(const std::string& objectName = "Magnet") {
    auto* go = GameObject::Create(objectName);
    auto* anim = go->AddComponent<Animator>();
    anim->onEvent.AddListener([this](const std::string& name) { fired.push_back(name); });
    return anim;
  }
  std::vector<std::string> fired;
};

}  // namespace

TEST_F(AnimatorTest, EventsFireOncePerPassInTimeOrderWhateverTheStep) {
  struct Case {
    AnimatorUpdateMode mode;
    float dt;
    int updates;
  };
  // Each row runs well past the 1.5 s state: 200 updates of 1/64 s make 3.125 s, and ten game-time
  // updates cut to a third make about 3.33 s. The unscaled 5 s row passes all three events in its
  // first update, so order within one step is tested too.
  const Case cases[] = {
      {AnimatorUpdateMode::Normal, kDt, 200},
      {AnimatorUpdateMode::Normal, 5.f, 10},  // game time is cut to a third of a second per update
      {AnimatorUpdateMode::UnscaledTime, 0.3f, 10},
      {AnimatorUpdateMode::UnscaledTime, 5.f, 3},
  };
  for (const auto& c : cases) {
    Engine::Reset();
    fired.clear();
    auto* anim = MakeAnimator();
    anim->updateMode = c.mode;
    // AddEvent takes a fraction of the state's length, AddEventAtSeconds takes seconds. In a 1.5 s
    // state the events fall at 1.5 s, 0.75 s and 0.3 s, so they must be sorted to give the
    // expected order.
    int halfCalls = 0;
    // Added out of time order on purpose.
    anim->AddState("IN", 1.5f)
        .AddEvent(1.0f, "OnAnimationComplete")
        .AddEvent(0.5f, "vibrateOnAnimation", [&] { ++halfCalls; })
        .AddEventAtSeconds(0.3f, "early");
    anim->Play("IN");
    Step(c.updates, c.dt);
    std::vector<std::string> expected{"early", "vibrateOnAnimation", "OnAnimationComplete"};
    EXPECT_EQ(fired, expected) << "dt " << c.dt;
    EXPECT_EQ(halfCalls, 1) << "dt " << c.dt;
    // A finished state that does not loop stays current and holds at 1; the extra updates must not
    // fire its events again.
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_FLOAT_EQ(anim->normalizedTime(), 1);
    EXPECT_EQ(anim->GetCurrentStateName(), "IN");
  }
}

TEST_F(AnimatorTest, EventsWaitForTheirTime) {
  auto* anim = MakeAnimator();
  anim->AddState("IN", 1).AddEvent(0.5f, "half").AddEvent(1, "end");
  anim->Play("IN");
  // 31/64 is just short of 0.5, and the next update lands on 0.5 exactly. An event is due in the
  // update that reaches its time, not in the one after.
  Step(31, kDt);
  EXPECT_TRUE(fired.empty());
  EXPECT_TRUE(anim->isPlaying());
  Step(1, kDt);  // exactly the half point
  EXPECT_EQ(fired, std::vector<std::string>{"half"});
  Step(31, kDt);
  EXPECT_EQ(fired.size(), 1u);
  Step(1, kDt);
  EXPECT_EQ(fired, (std::vector<std::string>{"half", "end"}));
}

TEST_F(AnimatorTest, LoopingStatesFireTheirEventsEveryLoop) {
  for (float dt : {kDt, 1.25f}) {
    Engine::Reset();
    fired.clear();
    auto* anim = MakeAnimator("Hand");
    // Unscaled time is not cut, so the single 1.25 s step arrives whole; in Normal mode it would
    // shrink to a third of a second.
    anim->updateMode = AnimatorUpdateMode::UnscaledTime;
    anim->AddState("handmovestart", 0.5f, true).AddEvent(0, "start").AddEvent(1, "end");
    anim->Play("handmovestart");
    Step(static_cast<int>(1.25f / dt), dt);
    // 1.25 s over a 0.5 s loop is two full passes and half of a third. The last "start" belongs to
    // that third pass, which leaves loopCount at 2 and the time at 0.5.
    std::vector<std::string> expected{"start", "end", "start", "end", "start"};
    EXPECT_EQ(fired, expected) << "dt " << dt;
    EXPECT_EQ(anim->loopCount(), 2) << "dt " << dt;
    EXPECT_FLOAT_EQ(anim->normalizedTime(), 0.5f) << "dt " << dt;
    EXPECT_TRUE(anim->isPlaying());
  }
}

TEST_F(AnimatorTest, UnknownStateIsAnErrorAndTheCurrentStateGoesOn) {
  auto* anim = MakeAnimator("levelTimeMain");
  anim->AddState("enable", 1);
  anim->Play("enable");
  // 16 updates of 1/64 s put the state at 0.25, and the failed Play below must leave it there.
  Step(16, kDt);
  LogCapture log;
  anim->Play("disable");
  EXPECT_TRUE(log.ContainsError("disable"));
  EXPECT_TRUE(log.ContainsError("levelTimeMain"));
  EXPECT_EQ(anim->GetCurrentStateName(), "enable");
  EXPECT_FLOAT_EQ(anim->normalizedTime(), 0.25f);
  EXPECT_FALSE(anim->HasState("disable"));
  EXPECT_TRUE(anim->HasState("enable"));
}

TEST_F(AnimatorTest, StoppedGameTimeHoldsScaledAnimatorsOnly) {
  auto squash = [](GameObject& go, float t) { go.transform().SetLocalScale({1 + t, 1 - t / 2, 1}); };
  auto* scaled = MakeAnimator("Item");
  auto* unscaled = MakeAnimator("PausePanel");
  unscaled->updateMode = AnimatorUpdateMode::UnscaledTime;
  for (auto* a : {scaled, unscaled}) {
    // Both animators write to the same fired list, so the object's name goes into the event to
    // tell them apart.
    a->AddState("hit", 1, false, squash).AddEvent(0.5f, a->gameObject().name + ".half");
    a->Play("hit");
  }
  Time::timeScale = 0;
  Step(32, kDt);
  EXPECT_FLOAT_EQ(scaled->normalizedTime(), 0);
  EXPECT_FLOAT_EQ(unscaled->normalizedTime(), 0.5f);
  EXPECT_EQ(fired, std::vector<std::string>{"PausePanel.half"});
  // The sampler posed each object at its own time.
  EXPECT_FLOAT_EQ(scaled->transform().localScale().x, 1);
  EXPECT_FLOAT_EQ(unscaled->transform().localScale().x, 1.5f);
  EXPECT_FLOAT_EQ(unscaled->transform().localScale().y, 0.75f);

  Time::timeScale = 2;  // speed and time scale both stretch the step
  scaled->speed = 0.5f;
  // The two factors cancel: 32 updates of 1/64 s, times 2, times 0.5, give 0.5 s, counted from the
  // 0 where the stopped clock held it.
  Step(32, kDt);
  EXPECT_FLOAT_EQ(scaled->normalizedTime(), 0.5f);
}

TEST_F(AnimatorTest, PlayRestartsTheStateAndEndsTheOldPass) {
  auto* anim = MakeAnimator("Chest");
  anim->updateMode = AnimatorUpdateMode::UnscaledTime;
  anim->AddState("GiftOpen", 1).AddEvent(0.25f, "lid").AddEvent(0.5f, "open").AddEvent(0.75f, "late");
  anim->AddState("GiftClose", 1).AddEvent(0, "closing");
  anim->Play("GiftOpen");
  // 24/64 is 0.375, past "lid" at 0.25 but before "open" at 0.5. Without the restart below, 24
  // more updates would reach 0.75 and fire "open" instead of a second "lid".
  Step(24, kDt);
  EXPECT_EQ(fired, std::vector<std::string>{"lid"});
  anim->Play("GiftOpen");
  EXPECT_FLOAT_EQ(anim->normalizedTime(), 0);
  Step(24, kDt);
  EXPECT_EQ(fired, (std::vector<std::string>{"lid", "lid"}));

  // A callback that plays another state ends the pass: later events of the same step do not fire.
  fired.clear();
  anim->GetState("GiftOpen")->events[1].callback = [anim] { anim->Play("GiftClose"); };
  anim->Play("GiftOpen");
  // One 0.9 s step passes all three events, so "late" at 0.75 is left out only because the
  // callback of "open" changed the state. The new state's own event at time 0 waits for the next
  // update.
  Step(1, 0.9f);
  EXPECT_EQ(fired, (std::vector<std::string>{"lid", "open"}));
  EXPECT_EQ(anim->GetCurrentStateName(), "GiftClose");
  Step(1, kDt);
  EXPECT_EQ(fired, (std::vector<std::string>{"lid", "open", "closing"}));
}

TEST_F(AnimatorTest, ThrowingListenersAreLoggedAndTheRestStillRun) {
  auto* anim = MakeAnimator("Curtain");
  anim->onEvent.AddListener([](const std::string& name) {
    if (name == "a") throw std::runtime_error("listener broke");
  });
  // Three kinds of user code throw here: a listener, the sampler and an event's callback. The
  // callback throws an int, so catching std::exception alone would not hold it.
  anim->AddState("CurtainOpen", 1, false,
                 [](GameObject&, float t) {
                   if (t > 0.9f) throw std::runtime_error("sampler broke");
                 })
      .AddEvent(0.5f, "a", [] { throw 7; })
      .AddEvent(1, "b");
  LogCapture log;
  anim->Play("CurtainOpen");
  // Steps of 0.3 s stay under the cut on game time. The second one passes "a" at 0.5, and the
  // fourth reaches the end, where "b" must still fire after the earlier throws.
  Step(1, 0.3f);
  Step(1, 0.3f);
  Step(1, 0.3f);
  Step(1, 0.3f);
  EXPECT_EQ(fired, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(log.ContainsError("listener broke"));
  EXPECT_TRUE(log.ContainsError("sampler broke"));
  EXPECT_TRUE(log.ContainsError("'a' callback"));
}

TEST_F(AnimatorTest, DestroyingTheObjectFromAnEventStopsTheRest) {
  auto* anim = MakeAnimator("Rope");
  anim->AddState("RopeTap", 1).AddEvent(0.2f, "first").AddEvent(0.4f, "second").AddEvent(0.6f, "third");
  // The animator is destroyed while it is still firing events, so it may not touch its own members
  // once this callback returns.
  anim->GetState("RopeTap")->events[1].callback = [anim] { DestroyImmediate(&anim->gameObject()); };
  anim->Play("RopeTap");
  // The second update goes from 1/3 to 2/3 and so passes both "second" and "third". "second" is
  // missing from fired because its callback runs before the listeners are told.
  Step(3, 1.f / 3);
  EXPECT_EQ(fired, (std::vector<std::string>{"first"}));  // the listener died with its animator
  EXPECT_EQ(Engine::ObjectCount(), 0u);
}

TEST_F(AnimatorTest, DefaultStatePlaysOnStartUnlessAnotherWasPlayed) {
  auto* idle = MakeAnimator("A");
  idle->AddState("start", 1, true);
  idle->AddState("stop", 1);
  idle->defaultState = "start";
  auto* chosen = MakeAnimator("B");
  chosen->AddState("start", 1, true);
  chosen->AddState("stop", 1);
  chosen->defaultState = "start";
  chosen->Play("stop");
  // The default state is applied at the first update, not when it is set, which is why a Play made
  // before then can take its place.
  EXPECT_EQ(idle->GetCurrentStateName(), "");
  Step(1, kDt);
  EXPECT_EQ(idle->GetCurrentStateName(), "start");
  EXPECT_EQ(chosen->GetCurrentStateName(), "stop");
}
