// The small display components of panels: the curve-driven pop-in and the scroll view that starts
// at its bottom.
#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "platform/Render.h"
#include "platform/Time.h"
#include "play/ObjectAnimation.h"
#include "play/ScrollController.h"

using namespace sw;

namespace {
class DisplayComponentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The engine is shared by the whole process, so objects left by an earlier test are cleared
    // before and after.
    Engine::Reset();
    Screen::SetSize(1080, 1920);
  }
  void TearDown() override {
    Time::timeScale = 1;
    Engine::Reset();
  }
  static void Run(float seconds) {
    // Runs enough steps of 1/64 s to cover the time, rounding up: 0.22 s takes 15 steps, or 0.234
    // s. The small margin keeps a whole number of steps from gaining one more, so 1 s is exactly
    // 64.
    for (float t = 0; t < seconds - 1e-4f; t += 1.f / 64) Engine::Step(1.f / 64);
  }
};
}  // namespace

TEST(AnimationCurveTest, PassesThroughItsKeysAndHoldsItsEnds) {
  AnimationCurve c({{0, 0}, {0.25f, 1.2f}, {0.5f, 1}});
  EXPECT_FLOAT_EQ(c.Evaluate(-1), 0);
  EXPECT_FLOAT_EQ(c.Evaluate(0), 0);
  EXPECT_FLOAT_EQ(c.Evaluate(0.25f), 1.2f);
  EXPECT_FLOAT_EQ(c.Evaluate(0.5f), 1);
  EXPECT_FLOAT_EQ(c.Evaluate(7), 1) << "played once: held at the end";
  // 0.125 lies midway between the keys at 0 and 0.25, whose values are 0 and 1.2.
  float mid = c.Evaluate(0.125f);
  EXPECT_GT(mid, 0);
  EXPECT_LT(mid, 1.2f);
  // Flat tangents: halfway between two keys is halfway between their values.
  EXPECT_NEAR(mid, 0.6f, 1e-5);
  EXPECT_FLOAT_EQ(AnimationCurve().Evaluate(0.3f), 1) << "no keys: no change";
}

TEST_F(DisplayComponentsTest, ThePopInStretchesToItsCurvesAndRestsAtTheFinalScale) {
  auto* go = GameObject::Create("Pop");
  // The component is added while the object is hidden, so showing the object is what starts the
  // pop-in, as it does again at the end of the test.
  go->SetActive(false);
  auto* pop = go->AddComponent<ObjectAnimation>();
  go->SetActive(true);
  EXPECT_FLOAT_EQ(go->transform().localScale().y, 0) << "starts from nothing";
  Time::timeScale = 0;  // also while the game is paused
  Run(0.22f);
  EXPECT_NEAR(pop->time, 0.22f, 0.02f) << "real time, not the stopped game time";
  // Compared at the component's own time, so the rounding of Run to whole steps does not matter.
  EXPECT_NEAR(go->transform().localScale().y, pop->animationCurve.Evaluate(pop->time), 1e-5);
  EXPECT_GT(go->transform().localScale().y, 1.05f) << "overshoots";
  EXPECT_NEAR(go->transform().localScale().x, pop->X_value.Evaluate(pop->time), 1e-5);
  Run(1);
  EXPECT_FLOAT_EQ(go->transform().localScale().x, 1);
  EXPECT_FLOAT_EQ(go->transform().localScale().y, 1);
  // Shown again: it pops again from the start.
  go->SetActive(false);
  go->SetActive(true);
  EXPECT_FLOAT_EQ(go->transform().localScale().y, 0);
}

TEST_F(DisplayComponentsTest, TheScrollViewStartsAtItsBottom) {
  struct Case {
    // Content of 3000 in a viewport of 1000 rests 3000 - 1000 = 2000 up, at normalized position 0.
    // Content that fits has nothing to scroll: it stays at 0 and reports 1.
    float content, viewport, y, normalized;
  } cases[] = {{3000, 1000, 2000, 0}, {1000, 1000, 0, 1}, {600, 1000, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    auto* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    auto* view = CreateUiObject("View", &canvas->transform(), {0, 0}, {800, c.viewport});
    auto* content = CreateUiObject("Content", &view->transform(), {0, 0}, {800, c.content}, {0.5f, 1});
    // With the pivot on the top edge, anchoredPosition.y tells how far the content's top has been
    // pushed up, which is what the expected y counts.
    content->GetComponent<RectTransform>()->pivot = {0.5f, 1};
    auto* sc = view->AddComponent<ScrollController>();
    sc->viewport = view->GetComponent<RectTransform>();
    sc->content = content->GetComponent<RectTransform>();
    Engine::Step(1.f / 60);
    EXPECT_FLOAT_EQ(content->GetComponent<RectTransform>()->anchoredPosition.y, c.y);
    EXPECT_FLOAT_EQ(sc->verticalNormalizedPosition(), c.normalized);
    Destroy(canvas);
    // Gives the destroyed canvas a step to go before the next case builds objects with the same
    // names.
    Engine::Step(1.f / 60);
  }
}
