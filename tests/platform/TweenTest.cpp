/*
 * Checks easing curves as plain functions, then tweens driven by engine updates. Each tween test
 * builds fresh objects, starts tweens through the chained setters, advances time to a chosen
 * moment and reads the transform or the callbacks' records. Those callbacks capture locals by
 * reference, so the locals have to live as long as the tween can still fire.
 */
#include <cmath>

#include "EngineFixture.h"
#include "platform/GameObject.h"
#include "platform/Time.h"
#include "platform/Tween.h"

using namespace sw;

struct EaseCase {
  Ease ease;
  float t, expected;
};

TEST(Eases, KnownValues) {
  // In-out curves are two half-size copies, so they are sampled at 0.25 or 0.75 to hit the middle
  // of a half: in-quad at 0.5 is 0.25, so in-out-quad at 0.25 is 0.125, and in-out-cubic at 0.75
  // is 1 - 0.125 / 2 = 0.9375.
  const EaseCase cases[] = {
      {Ease::Linear, 0.25f, 0.25f},
      {Ease::InSine, 0.5f, 1 - std::cos(Mathf::PI / 4)},
      {Ease::OutSine, 0.5f, std::sin(Mathf::PI / 4)},
      {Ease::InOutSine, 0.25f, (1 - std::cos(Mathf::PI / 4)) / 2},
      {Ease::InQuad, 0.5f, 0.25f},
      {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::InOutQuad, 0.25f, 0.125f},
      {Ease::InCubic, 0.5f, 0.125f},
      {Ease::OutCubic, 0.5f, 0.875f},
      {Ease::InOutCubic, 0.75f, 0.9375f},
      // Back: s = 1.70158; in-back at 0.5 = (s+1)/8 - s/4.
      {Ease::InBack, 0.5f, (1.70158f + 1) * 0.125f - 1.70158f * 0.25f},
      {Ease::OutBack, 0.5f, 1 - ((1.70158f + 1) * 0.125f - 1.70158f * 0.25f)},
  };
  for (auto& c : cases) {
    EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-5) << "ease " << static_cast<int>(c.ease);
    // The end points hold for each curve, including the back curves that leave the 0 to 1 range in
    // between.
    EXPECT_NEAR(Evaluate(c.ease, 0), 0, 1e-6);
    EXPECT_NEAR(Evaluate(c.ease, 1), 1, 1e-6);
  }
  // Out-back overshoots past 1 before settling; in-back dips below 0.
  float peak = 0, dip = 1;
  // The two back curves mirror each other, out(t) = 1 - in(1 - t), so a dip of about -0.1 near
  // 0.42 matches a peak of about 1.1 near 0.58.
  for (int i = 0; i <= 100; ++i) {
    peak = std::max(peak, Evaluate(Ease::OutBack, i / 100.f));
    dip = std::min(dip, Evaluate(Ease::InBack, i / 100.f));
  }
  EXPECT_NEAR(peak, 1.1, 0.01);
  EXPECT_LT(dip, -0.09f);
}

TEST(Eases, FlashSwingsBackAndEndsAtTheEnd) {
  int returns = 0;
  float prev = 0;
  bool rising = true;
  for (int i = 1; i <= 300; ++i) {
    float v = Evaluate(Ease::Flash, i / 300.f, 3);
    // A return is counted once per turn from rising to falling; equal neighbouring samples leave
    // the direction as it was.
    if (rising && v < prev) rising = false, ++returns;
    if (!rising && v > prev) rising = true;
    prev = v;
  }
  EXPECT_EQ(returns, 2);
  EXPECT_FLOAT_EQ(Evaluate(Ease::Flash, 1, 3), 1);
}

class Tweens_ : public EngineTest {
 protected:
  // Tests rely on the new object's defaults, scale 1 and position 0, as the tween's starting
  // values.
  Transform* NewTransform() { return &GameObject::Create("t")->transform(); }
};

TEST_F(Tweens_, ScaleTweenReachesTargetAndCompletesOnce) {
  Transform* t = NewTransform();
  int done = 0;
  Tween::Scale(t, {2, 3, 1}, 0.5f).SetEase(Ease::Linear).OnComplete([&] { ++done; });
  // Half of the 0.5 s takes x from 1 to 1.5. The next run goes well past the end, which would
  // expose a second completion call.
  Run(0.25f);
  EXPECT_NEAR(t->localScale().x, 1.5f, 0.02f);
  Run(0.5f);
  EXPECT_EQ(t->localScale(), (Vector3{2, 3, 1}));
  EXPECT_EQ(done, 1);
  EXPECT_EQ(Tween::RunningCount(), 0);
}

TEST_F(Tweens_, SequenceAppendsAndJoinsAndDelaysWait) {
  Transform* t = NewTransform();
  Transform* u = NewTransform();
  std::vector<std::string> order;
  auto seq = Tween::Sequence();
  seq.Append(Tween::Scale(t, 2.f, 0.2f).OnComplete([&] { order.push_back("a"); }))
      .Join(Tween::MoveX(u, 4, 0.1f).OnComplete([&] { order.push_back("joined"); }))
      .AppendInterval(0.1f)
      .AppendCallback([&] { order.push_back("callback"); })
      .Append(Tween::Scale(t, 1.f, 0.2f).OnComplete([&] { order.push_back("b"); }));
  seq.OnComplete([&] { order.push_back("seq"); });
  // The joined 0.1 s move runs beside the first 0.2 s scale and adds nothing: 0.2 + 0.1 + 0.2 =
  // 0.5.
  EXPECT_NEAR(seq.Duration(), 0.5f, 1e-5);
  // At 0.25 s the sequence is inside the interval from 0.2 to 0.3 s, so both first tweens are done
  // and the callback is still to come.
  Run(0.25f);
  EXPECT_EQ(order, (std::vector<std::string>{"joined", "a"}));
  EXPECT_NEAR(u->position().x, 4, 1e-5);
  Run(0.3f);
  EXPECT_EQ(order, (std::vector<std::string>{"joined", "a", "callback", "b", "seq"}));
  EXPECT_NEAR(t->localScale().x, 1, 1e-5);

  Transform* w = NewTransform();
  Tween::MoveY(w, 1, 0.1f).SetDelay(0.3f).SetEase(Ease::Linear);
  Run(0.25f);
  EXPECT_FLOAT_EQ(w->position().y, 0);
  // Brings the total to 0.45 s, past the 0.3 s delay plus the 0.1 s move.
  Run(0.2f);
  EXPECT_FLOAT_EQ(w->position().y, 1);
}

TEST_F(Tweens_, InfiniteYoyoGoesBackAndForthUntilKilledById) {
  Transform* t = NewTransform();
  Tween::Scale(t, 2.f, 0.5f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo).SetId("pulse");
  Run(0.5f);
  EXPECT_NEAR(t->localScale().x, 2, 0.02f);
  Run(0.5f);
  EXPECT_NEAR(t->localScale().x, 1, 0.02f);
  // The total is now 11.25 s, or 22.5 legs of 0.5 s, so the scale is halfway between 1 and 2.
  Run(10.25f);
  EXPECT_NEAR(t->localScale().x, 1.5f, 0.05f);
  EXPECT_EQ(Tween::KillById("pulse"), 1);
  float frozen = t->localScale().x;
  Run(0.3f);
  EXPECT_FLOAT_EQ(t->localScale().x, frozen);
}

TEST_F(Tweens_, KillByTargetAndTargetDestructionStopCallbacks) {
  auto* go = GameObject::Create("target");
  bool completed = false;
  Tween::Scale(&go->transform(), 2.f, 0.2f).OnComplete([&] { completed = true; });
  EXPECT_TRUE(Tween::IsTweening(go));
  // The tween was made on the transform, yet it is found by the game object. The result is the
  // number of tweens killed, and a plain kill does not call OnComplete.
  EXPECT_EQ(Tween::Kill(go), 1);
  Run(0.5f);
  EXPECT_FALSE(completed);

  auto* other = GameObject::Create("other");
  Tween::MoveX(&other->transform(), 3, 0.2f).OnComplete([&] { completed = true; });
  Destroy(other);
  Run(0.5f);
  EXPECT_FALSE(completed);
  EXPECT_EQ(Tween::RunningCount(), 0);
}

TEST_F(Tweens_, RealTimeTweenRunsWhileGameTimeIsStopped) {
  Transform* game = NewTransform();
  Transform* real = NewTransform();
  Time::timeScale = 0;
  Tween::MoveX(game, 1, 0.2f);
  // SetUpdate(true) puts this tween on unscaled time, so it finishes while its twin stays at 0.
  Tween::MoveX(real, 1, 0.2f).SetUpdate(true);
  Run(0.3f);
  EXPECT_FLOAT_EQ(game->position().x, 0);
  EXPECT_FLOAT_EQ(real->position().x, 1);
}

TEST_F(Tweens_, CompletingAKilledTweenJumpsToTheEnd) {
  Transform* t = NewTransform();
  bool done = false;
  auto h = Tween::LocalMove(t, {3, 4, 0}, 1).OnComplete([&] { done = true; });
  Step();
  // Passing true applies the end value and calls OnComplete within this call, with no further step
  // needed.
  h.Kill(true);
  EXPECT_TRUE(done);
  EXPECT_EQ(t->localPosition(), (Vector3{3, 4, 0}));
}
