// The frost while time is frozen: it settles in, stays for the freeze and melts away after it.
#include "boosters/BoosterHud.h"
#include "boosters/PowerUpManager.h"
#include "platform/Animator.h"
#include "platform/Render.h"
#include "support/BoardHarness.h"

using namespace sw;

namespace {
float MostOpaqueFlake(GameObject* fx) {
  float best = 0;
  for (auto* img : fx->GetComponentsInChildren<Image>()) best = std::max(best, img->color.a);
  return best;
}
}  // namespace

class FrostTest : public BoardTest {};

TEST_F(FrostTest, FrostSettlesForTheFreezeAndMeltsAfterIt) {
  for (const char* k : {"magnetLock", "shuffleLock", "timeFreezeLock", "magicLock"}) Prefs::SetInt(k, 1);
  auto* pm = PowerUpManager::Current();
  ASSERT_NE(BoosterHud::Build(pm), nullptr);
  PlaceFrames(R"([{"position":[0,0],"layers":[["apple","pear","kiwi"]]}])");
  session.Advance(0.6f);
  GameManager::Current()->startTimer = true;
  pm->Press(BoosterKind::TimeFreeze, true);
  session.Advance(0.75f);  // the trail reaches the timer
  Ref<GameObject> fx = pm->freeze().currentParticle;
  ASSERT_TRUE(fx);
  EXPECT_EQ(fx->GetComponent<Animator>()->GetCurrentStateName(), "In");
  session.Advance(0.7f);
  EXPECT_GT(MostOpaqueFlake(fx.get()), 0.5f) << "settled flakes show";
  EXPECT_GT(fx->GetComponentsInChildren<Image>().size(), 10u);
  session.Advance(9.5f);  // the freeze is over
  ASSERT_FALSE(pm->freeze().running);
  ASSERT_TRUE(fx);
  EXPECT_EQ(fx->GetComponent<Animator>()->GetCurrentStateName(), "Out");
  session.Advance(2.5f);
  EXPECT_FALSE(fx) << "the melted frost is removed";
}
