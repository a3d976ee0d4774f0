/*
 * Exercises coroutine-style routines and the two clocks under them by starting work, stepping the
 * engine and checking what has happened by then. The routine tests share small coroutines that
 * report through an int pointer, which must outlive the routine. The clock tests run without the
 * engine fixture, call Time::Advance themselves and reset the static time state before and after.
 */
#include <chrono>
#include <stdexcept>

#include "EngineFixture.h"
#include "platform/GameObject.h"
#include "platform/Routine.h"
#include "platform/Time.h"

using namespace sw;

namespace {
struct Owner : Component {};

Routine CountSteps(int* counter, float gameSeconds) {
  co_await Seconds{gameSeconds};
  ++*counter;
}
Routine Child(int* log) {
  *log = *log * 10 + 1;
  co_await NextFrame{};
  *log = *log * 10 + 2;
}
// Awaiting Child runs it up to its own first wait, and the lines after the await run once Child
// has finished.
Routine Parent(int* log) {
  co_await Child(log);
  *log = *log * 10 + 3;
}
Routine Throws() {
  co_await NextFrame{};
  throw std::runtime_error("boom");
}
}  // namespace

class Routines_ : public EngineTest {};

TEST_F(Routines_, WaitCountsRealTimeAndFiresWhileTimeIsStopped) {
  auto* owner = GameObject::Create("o")->AddComponent<Owner>();
  Time::timeScale = 0;
  float firedAt = -1;
  Wait(owner, 0.5f, [&] { firedAt = static_cast<float>(Time::unscaledTime); });
  int gameCount = 0;
  owner->StartCoroutine(CountSteps(&gameCount, 0.5f));
  // Stops short of the 0.5 s delay; the next 0.1 s crosses it, so firedAt may be late by up to one
  // 1/60 s frame.
  Run(0.45f);
  EXPECT_LT(firedAt, 0);
  Run(0.1f);
  EXPECT_NEAR(firedAt, 0.5f, 1.f / 60 + 1e-4);
  EXPECT_EQ(gameCount, 0) << "game-time routines stop while timeScale is 0";
  Time::timeScale = 1;
  Run(0.6f);
  EXPECT_EQ(gameCount, 1);
}

TEST_F(Routines_, ZeroDelayRunsOnTheNextUpdateNotNow) {
  auto* owner = GameObject::Create("o")->AddComponent<Owner>();
  int fired = 0;
  Wait(owner, 0, [&] { ++fired; });
  EXPECT_EQ(fired, 0);
  Step();
  EXPECT_EQ(fired, 1);
  Step(3);
  EXPECT_EQ(fired, 1);
}

TEST_F(Routines_, NestedRoutineRunsAtOnceAndParentResumesAfterIt) {
  auto* owner = GameObject::Create("o")->AddComponent<Owner>();
  // Each stage appends a digit, so the value records order: 1 at the start, 1 * 10 + 2 = 12 after
  // the child's wait, then 12 * 10 + 3 = 123, all within one step.
  int log = 0;
  owner->StartCoroutine(Parent(&log));
  EXPECT_EQ(log, 1);
  Step();
  EXPECT_EQ(log, 123);
}

TEST_F(Routines_, DeactivatingTheOwnerDropsItsRoutines) {
  auto* go = GameObject::Create("o");
  auto* owner = go->AddComponent<Owner>();
  int fired = 0;
  Wait(owner, 0.1f, [&] { ++fired; });
  go->SetActive(false);
  // Switching the object on again shows that the wait was dropped, not paused.
  go->SetActive(true);
  Run(0.5f);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(Routines::Count(), 0u);
}

TEST_F(Routines_, ExceptionEndsTheRoutineWithAnErrorAndTheEngineGoesOn) {
  LogCapture log;
  auto* owner = GameObject::Create("o")->AddComponent<Owner>();
  owner->StartCoroutine(Throws());
  Step(2);
  EXPECT_TRUE(log.ContainsError("boom"));
  EXPECT_EQ(Routines::Count(), 0u);
}

TEST_F(Routines_, StopCoroutineAndStartOnInactiveObject) {
  auto* go = GameObject::Create("o");
  auto* owner = go->AddComponent<Owner>();
  int n = 0;
  RoutineId id = owner->StartCoroutine(CountSteps(&n, 0.1f));
  owner->StopCoroutine(id);
  Run(0.3f);
  EXPECT_EQ(n, 0);
  LogCapture log;
  go->SetActive(false);
  EXPECT_FALSE(owner->StartCoroutine(CountSteps(&n, 0.1f)));
  EXPECT_TRUE(log.ContainsError("inactive"));
}

TEST(TimeTest, ScaleStopsGameTimeAndLongStallsAreCut) {
  Time::Reset();
  Time::Advance(0.1f);
  EXPECT_FLOAT_EQ(Time::deltaTime, 0.1f);
  Time::timeScale = 0.5f;
  Time::Advance(0.1f);
  EXPECT_FLOAT_EQ(Time::deltaTime, 0.05f);
  Time::timeScale = 1;
  // A 2 s stall is cut in deltaTime but kept in unscaled time, hence 0.1 + 0.1 + 2.0 = 2.2 over
  // three frames.
  Time::Advance(2.0f);
  EXPECT_FLOAT_EQ(Time::deltaTime, Time::maximumDeltaTime);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime, 2.0f);
  EXPECT_NEAR(Time::unscaledTime, 2.2, 1e-6);
  EXPECT_EQ(Time::frameCount, 3);
  Time::Reset();
}

TEST(DeviceClockTest, ReplacedClockStaysOrFollowsEngineTime) {
  using namespace std::chrono;
  Time::Reset();
  auto t0 = system_clock::time_point{} + hours(24 * 20000);
  DeviceClock::Set(t0);
  // The replaced clock stands still here, so this 1.5 s is missing from the later 2000 ms.
  Time::Advance(1.5f);
  EXPECT_EQ(DeviceClock::Now(), t0);
  DeviceClock::SetFollowsEngine(true);
  Time::Advance(2.0f);
  EXPECT_EQ(duration_cast<milliseconds>(DeviceClock::Now() - t0).count(), 2000);
  DeviceClock::Advance(minutes(30));
  // 2 s of followed engine time plus 30 * 60 s makes 1802.
  EXPECT_EQ(duration_cast<seconds>(DeviceClock::Now() - t0).count(), 1802);
  DeviceClock::UseSystem();
  EXPECT_FALSE(DeviceClock::isReplaced());
  Time::Reset();
}
