// The scroll view, its clipping, the grid layout, toggle buttons and the tab bar on the real engine.
#include <gtest/gtest.h>

#include "platform/EngineFixture.h"
#include "platform/Input.h"
#include "platform/Render.h"
#include "platform/RenderSystem.h"
#include "platform/Widgets.h"

using namespace sw;

namespace {

// Builds one scroll view with a clickable tile for the tests to drag, flick and tap. Pointer
// positions are in screen pixels with y going up, while offsets and sizes are in canvas units, two
// to a pixel. The viewport therefore covers y 230 to 730 on the screen, and the tile at rest
// covers 530 to 730.
class WidgetsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Screen::SetSize(540, 960);  // half the reference resolution: 2 canvas units per pixel
    auto* canvasGo = GameObject::Create("Canvas");
    canvasGo->AddComponent<RectTransform>();
    canvas = canvasGo->AddComponent<Canvas>();
    // A 1000 x 1000 viewport in the middle of the screen (500 x 500 pixels around 270, 480) over a
    // list 3000 units tall with a button at its top.
    auto* view = CreateUiObject("Viewport", &canvasGo->transform(), {0, 0}, {1000, 1000});
    auto* c = CreateUiObject("Content", &view->transform(), {0, 0}, {1000, 3000});
    auto* b = CreateUiObject("Tile", &c->transform(), {0, 0}, {1000, 400});
    // Anchored to the top centre of the content, the 400-unit tile needs its centre 200 units down
    // for its top edge to meet the list's top.
    b->GetComponent<RectTransform>()->anchorMin = b->GetComponent<RectTransform>()->anchorMax = {0.5f, 1};
    b->GetComponent<RectTransform>()->anchoredPosition = {0, -200};
    AddUiImage(b, Sprite::White());
    button = b->AddComponent<Button>();
    button->AddListener([this] { ++clicks; });
    scroll = view->AddComponent<ScrollRect>();
    scroll->content = c->GetComponent<RectTransform>();
    // One update passes with the whole tree in place before a test touches it.
    Step();
  }
  // Leaves the pointer down so that a test can look at the list in mid-drag; follow it with
  // Release at the same end point. Fewer steps for the same distance make a faster drag.
  void Drag(Vector2 from, Vector2 to, int steps) {
    Input::PointerDown(0, from);
    Step();
    // Counting from 1 to steps makes the last move land exactly on the end point and avoids a
    // first move of zero length.
    for (int i = 1; i <= steps; ++i) {
      Input::PointerMove(0, from + (to - from) * (static_cast<float>(i) / steps));
      Step();
    }
  }
  void Release(Vector2 at) {
    Input::PointerUp(0, at);
    Step();
  }
  Canvas* canvas = nullptr;
  ScrollRect* scroll = nullptr;
  Button* button = nullptr;
  // Counts over the whole test, so a later check for 1 means that no further click has come since
  // the first.
  int clicks = 0;
};

TEST_F(WidgetsTest, DraggingMovesTheListByTheFingerAndATapStillClicks) {
  // The range is the content's height less the viewport's: 3000 - 1000 = 2000.
  EXPECT_FLOAT_EQ(scroll->maxOffset().y, 2000);
  Input::PointerDown(0, {270, 650});  // on the tile
  Step();
  Release({272, 652});  // a few pixels of wobble is still a tap
  EXPECT_EQ(clicks, 1);
  EXPECT_FLOAT_EQ(scroll->offset().y, 0);

  // With coasting off, the offset depends on the finger's path alone: 200 pixels at 2 units each
  // gives 400.
  scroll->inertia = false;
  Drag({270, 650}, {270, 850}, 10);  // 200 pixels up
  EXPECT_TRUE(scroll->isDragging());
  // The threshold's 12 pixels are not lost: the list follows from where the finger went down.
  EXPECT_NEAR(scroll->offset().y, 400, 0.5f);
  Release({270, 850});
  EXPECT_EQ(clicks, 1) << "a drag that began on the button does not click it";
  Run(1);
  EXPECT_NEAR(scroll->offset().y, 400, 0.5f) << "without inertia the list stays where it was let go";
}

TEST_F(WidgetsTest, AFlickCoastsSlowsDownAndStopsInsideTheEnds) {
  Drag({270, 300}, {270, 600}, 5);  // fast: 60 pixels per update
  Release({270, 600});
  float atRelease = scroll->offset().y;
  EXPECT_GT(scroll->velocity.y, 0);
  Run(0.3f);
  float coasting = scroll->offset().y;
  EXPECT_GT(coasting, atRelease + 50) << "the list keeps moving after the finger has gone";
  // Long enough for the speed to reach exactly 0, not just a small value; the extra second
  // afterwards shows that nothing moves the list again.
  Run(6);
  EXPECT_EQ(scroll->velocity.y, 0);
  float rest = scroll->offset().y;
  EXPECT_GE(rest, 0);
  EXPECT_LE(rest, scroll->maxOffset().y);
  Run(1);
  EXPECT_FLOAT_EQ(scroll->offset().y, rest) << "it has come to rest";
}

TEST_F(WidgetsTest, PulledPastAnEndItSpringsBack) {
  // Inertia is off, yet the list still returns, so the spring does not depend on it. At full
  // speed, 200 pixels down would give -400.
  scroll->inertia = false;
  Drag({270, 700}, {270, 500}, 10);  // down at the top: past the top end
  EXPECT_LT(scroll->offset().y, 0);
  EXPECT_GT(scroll->offset().y, -400) << "past an end the list moves at half the finger's speed";
  Release({270, 500});
  Run(1);
  EXPECT_NEAR(scroll->offset().y, 0, 0.01f);

  scroll->SetOffset({0, 5000});
  EXPECT_FLOAT_EQ(scroll->offset().y, 2000) << "offsets are clamped";
  // The normalized position is measured from the bottom, so the largest offset reads as 0.
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0);
}

TEST_F(WidgetsTest, WhatIsScrolledOutOfTheViewportIsNeitherDrawnNorPressed) {
  // Taken as a baseline, so the test does not depend on how many other things the canvas draws.
  size_t shown = RenderSystem::CollectCanvas(canvas);
  scroll->SetOffset({0, 1500});  // the tile (top 400 units) is far above the viewport now
  Step();
  EXPECT_EQ(RenderSystem::CollectCanvas(canvas), shown - 1);
  // Its rectangle now lies above the viewport, at y 480 + 250 + (1500 - 200) / 2 pixels: over the
  // screen's top, but a tile half out of view must not take presses over the viewport's edge either.
  scroll->SetOffset({0, 300});  // the tile's lower 100 units show at the viewport's top
  // The tile now covers y 680 to 880 in pixels and the viewport ends at 730. The point at 720 is
  // inside both, while 760 is inside the tile's box but clipped away.
  Step();
  EXPECT_EQ(RenderSystem::CollectCanvas(canvas), shown);
  GameObject* inside = Input::HitTest({270, 720});   // 10 pixels under the viewport's top edge
  GameObject* outside = Input::HitTest({270, 760});  // 30 pixels over it, still on the tile's box
  EXPECT_EQ(inside, &button->gameObject());
  EXPECT_NE(outside, &button->gameObject());
}

TEST_F(WidgetsTest, AListUnderAPanelDoesNotScroll) {
  // Added to the canvas after the viewport, so it lies on top, and 1080 x 1920 units fill the 540
  // x 960 screen. It is half transparent and still keeps the drag from the list.
  auto* cover = CreateUiObject("Cover", &canvas->transform(), {0, 0}, {1080, 1920});
  AddUiImage(cover, Sprite::White(), {0, 0, 0, 0.5f});
  Drag({270, 300}, {270, 600}, 5);
  Release({270, 600});
  Run(0.5f);
  EXPECT_FLOAT_EQ(scroll->offset().y, 0);
}

TEST_F(WidgetsTest, GridLayoutFillsRowsFromTheTopLeftAndSizesItsParent) {
  auto* parent = CreateUiObject("Grid", &canvas->transform(), {0, 0}, {1000, 10});
  for (int i = 0; i < 5; ++i)
    CreateUiObject("Cell" + std::to_string(i), &parent->transform(), {0, 0}, {1, 1});
  parent->transform().Find("Cell3")->gameObject().SetActive(false);
  auto* rt = parent->GetComponent<RectTransform>();
  // The arguments are cell size, spacing, column count and padding. Columns are 300 + 20 apart, so
  // Cell2 sits at 5 + 2 * 320 = 645. With Cell3 skipped, Cell4 is the fourth active child and
  // opens the second row at -(7 + 200 + 10) = -217.
  GridLayout::Arrange(rt, {300, 200}, {20, 10}, 3, {5, 7});
  auto pos = [&](const char* n) {
    return parent->transform().Find(n)->gameObject().GetComponent<RectTransform>()->anchoredPosition;
  };
  EXPECT_EQ(pos("Cell0"), (Vector2{5, -7}));
  EXPECT_EQ(pos("Cell2"), (Vector2{645, -7}));
  EXPECT_EQ(pos("Cell4"), (Vector2{5, -217})) << "an inactive child takes no cell";
  // Four active cells in three columns make two rows, so the height of 10 is replaced by 14 + 400
  // + 10 = 424.
  EXPECT_FLOAT_EQ(rt->sizeDelta.y, 7 * 2 + 200 * 2 + 10);
}

TEST(ToggleButtonTest, AClickFlipsAndTellsSettingItQuietlyDoesNot) {
  // There is no fixture here, so the test clears the engine itself, and again at the end while the
  // vector captured by the callback still exists.
  Engine::Reset();
  auto* go = GameObject::Create("Toggle");
  auto* on = GameObject::Create("On", &go->transform());
  auto* off = GameObject::Create("Off", &go->transform());
  auto* t = go->AddComponent<ToggleButton>();
  t->onLook = on;
  t->offLook = off;
  std::vector<bool> told;
  t->onValueChanged.push_back([&](bool v) { told.push_back(v); });
  // The quiet setter updates both looks but tells no listener. It also fixes the state, so the
  // click below must turn it on.
  t->SetIsOn(false);
  EXPECT_TRUE(told.empty());
  EXPECT_FALSE(on->activeSelf());
  EXPECT_TRUE(off->activeSelf());
  // The test adds no Button itself; the toggle brings its own, and the click goes through it.
  go->GetComponent<Button>()->Click();
  EXPECT_EQ(told, (std::vector<bool>{true}));
  EXPECT_TRUE(on->activeSelf());
  EXPECT_FALSE(off->activeSelf());
  Engine::Reset();
}

// Sets up two tabs at x -300 and 300 with a selector, and logs the content callbacks so that a
// test can check their order. Tab 0 is already open when a test begins.
class TabBarTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Screen::SetSize(540, 960);
    auto* canvasGo = GameObject::Create("Canvas");
    canvasGo->AddComponent<RectTransform>();
    canvasGo->AddComponent<Canvas>();
    bar = canvasGo->AddComponent<TabBar>();
    auto* sel = CreateUiObject("Selector", &canvasGo->transform(), {0, 0}, {200, 100});
    bar->selector = sel->GetComponent<RectTransform>();
    for (int i = 0; i < 2; ++i) {
      auto* b = CreateUiObject("Tab" + std::to_string(i), &canvasGo->transform(),
                               {i == 0 ? -300.f : 300.f, 0}, {200, 100});
      TabBar::Tab tab;
      tab.button = b->AddComponent<Button>();
      auto* selected = CreateUiObject("Selected", &b->transform(), {0, 0}, {200, 100});
      AddUiImage(selected, Sprite::White());
      tab.selected = selected;
      tab.unselected = CreateUiObject("Unselected", &b->transform(), {0, 0}, {200, 100});
      // Different times let a test tell that the fade belongs to the tab being opened.
      tab.fadeSeconds = i == 0 ? 0.2f : 0.4f;
      tab.showContent = [this, i] { log.push_back("show" + std::to_string(i)); };
      tab.hideContent = [this, i] { log.push_back("hide" + std::to_string(i)); };
      bar->tabs.push_back(tab);
    }
    bar->Show(0);
    // Drops what opening the first tab logged, so tests see their own calls alone.
    log.clear();
  }
  GameObject* Selected(int i) { return bar->tabs[i].selected.get(); }
  TabBar* bar = nullptr;
  std::vector<std::string> log;
};

TEST_F(TabBarTest, TheOpenTabDoesNothingAnotherClosesTheOldAndAnimatesIn) {
  // Selecting the open tab returns false, calls neither callback and leaves the selector in place.
  EXPECT_FALSE(bar->Select(0));
  EXPECT_TRUE(log.empty());
  EXPECT_FLOAT_EQ(bar->selector->anchoredPosition.x, -300);

  ASSERT_TRUE(bar->Select(1));
  // The old content is hidden before the new is shown, and both happen inside Select, before any
  // update.
  EXPECT_EQ(log, (std::vector<std::string>{"hide0", "show1"}));
  EXPECT_FALSE(Selected(0)->activeSelf());
  EXPECT_TRUE(bar->tabs[0].unselected->activeSelf());
  EXPECT_TRUE(Selected(1)->activeSelf());
  EXPECT_FALSE(bar->tabs[1].unselected->activeSelf());
  auto* img = Selected(1)->GetComponent<Image>();
  EXPECT_FLOAT_EQ(img->color.a, 0) << "the picture starts transparent";
  // Stops in the middle of the animation, where the selector, the scale and the 0.4 s fade are all
  // between their end values.
  Run(0.12f);
  EXPECT_GT(Selected(1)->transform().localScale().x, 1) << "it squashes wide first";
  EXPECT_LT(Selected(1)->transform().localScale().y, 1);
  EXPECT_GT(bar->selector->anchoredPosition.x, -300);
  EXPECT_LT(bar->selector->anchoredPosition.x, 300);
  EXPECT_GT(img->color.a, 0);
  EXPECT_LT(img->color.a, 1);
  Run(0.3f);
  EXPECT_FLOAT_EQ(bar->selector->anchoredPosition.x, 300);
  EXPECT_FLOAT_EQ(img->color.a, 1) << "the packs' 0.4 s fade is over";
  // The scale is checked last, at 0.62 s in total, once the squash has settled back to 1.
  Run(0.2f);
  EXPECT_FLOAT_EQ(Selected(1)->transform().localScale().x, 1);
  EXPECT_FLOAT_EQ(Selected(1)->transform().localScale().y, 1);
}

}  // namespace
