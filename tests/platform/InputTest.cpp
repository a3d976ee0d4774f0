/*
 * Tests how pointer events reach UI and world objects. PointerDown, PointerMove and PointerUp
 * queue events that the next Step handles, while HitTest answers at once for the current state.
 * The fixture sets up a screen and a camera, Target builds world objects to press, and ScreenOf
 * turns their world positions into the pixels that Input takes. PressLog components write what
 * they receive into the fixture's log, which the tests compare.
 */
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/Input.h"
#include "platform/Physics2D.h"
#include "platform/Render.h"

using namespace sw;

namespace {
// Holds a borrowed pointer to the log; entries look like "front.down", so one list shows both the
// receiver and the order.
struct PressLog : Component {
  std::vector<std::string>* log;
  explicit PressLog(std::vector<std::string>* l) : log(l) {}
  void OnMouseDown() override { log->push_back(gameObject().name + ".down"); }
  void OnMouseUp() override { log->push_back(gameObject().name + ".up"); }
  void OnMouseUpAsButton() override { log->push_back(gameObject().name + ".click"); }
};
}  // namespace

class InputTest : public EngineTest {
 protected:
  // Outlives the components that point to it, because TearDown empties the world before the
  // fixture's members are destroyed.
  std::vector<std::string> log;
  void SetUp() override {
    EngineTest::SetUp();
    Screen::SetSize(540, 960);
    auto* cam = GameObject::Create("cam")->AddComponent<Camera>();
    // Half the visible height: 960 / (2 * 5) = 96. The world origin falls on pixel (270, 480),
    // which the UI tests use as the centre.
    cam->orthographicSize = 5;  // 96 pixels per world unit
  }
  // The collider gives the area that can be hit, one unit or 96 pixels a side, and the sprite's
  // sortingOrder decides which of several overlapping targets gets the press.
  GameObject* Target(const std::string& name, Vector3 at, int order) {
    auto* go = GameObject::Create(name);
    go->transform().SetPosition(at);
    auto* r = go->AddComponent<SpriteRenderer>();
    r->sprite = Sprite::White();
    r->sortingOrder = order;
    go->AddComponent<BoxCollider2D>()->size = {1, 1};
    go->AddComponent<PressLog>(&log);
    return go;
  }
  static Vector2 ScreenOf(Vector3 w) {
    Vector3 s = Camera::main()->WorldToScreenPoint(w);
    return {s.x, s.y};
  }
};

TEST_F(InputTest, PressGoesToFrontMostTargetByDrawOrderAndReleaseToThePressedOne) {
  Target("back", {0, 0, 0}, 5);
  Target("front", {0.3f, 0, 0}, 12);
  Target("far", {3, 3, 0}, 40);
  Step();
  // Back spans x from -0.5 to 0.5 and front from -0.2 to 0.8, so 0.2 lies in both and order 12
  // beats 5.
  Input::PointerDown(0, ScreenOf({0.2f, 0, 0}));
  Step();
  EXPECT_EQ(log, (std::vector<std::string>{"front.down"}));
  // Released far away, over another target: still goes to the pressed one, without a click.
  Input::PointerMove(0, ScreenOf({3, 3, 0}));
  Input::PointerUp(0, ScreenOf({3, 3, 0}));
  Step();
  EXPECT_EQ(log, (std::vector<std::string>{"front.down", "front.up"}));
  log.clear();
  // Only back covers -0.4. Press and release wait in the queue together and one Step handles both;
  // the small move stays on the target, so it still counts as a click.
  Input::PointerDown(0, ScreenOf({-0.4f, 0, 0}));
  Input::PointerUp(0, ScreenOf({-0.4f, 0.1f, 0}));
  Step();
  EXPECT_EQ(log, (std::vector<std::string>{"back.down", "back.up", "back.click"}));
}

TEST_F(InputTest, ScreenUiTakesThePressBeforeWorldObjects) {
  Target("item", {0, 0, 0}, 100);
  auto* canvas = GameObject::Create("Canvas");
  canvas->AddComponent<Canvas>();
  auto* btnGo = CreateUiObject("Button", &canvas->transform(), {0, 0}, {300, 300});
  btnGo->AddComponent<Image>();
  auto* btn = btnGo->AddComponent<Button>();
  int clicks = 0;
  btn->AddListener([&] { ++clicks; });
  Step();
  Vector2 centre{270, 480};
  Input::PointerDown(0, centre);
  // The press needs an update of its own here, or isPressed could not be seen between press and
  // release.
  Step();
  EXPECT_TRUE(btn->isPressed());
  Input::PointerUp(0, centre);
  Step();
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(log.empty()) << "the world item under the button must not get the press";

  // Not interactable: no click; a transparent group that does not block lets the press through.
  btn->interactable = false;
  Input::PointerDown(0, centre);
  Input::PointerUp(0, centre);
  Step();
  EXPECT_EQ(clicks, 1);
  auto* group = btnGo->AddComponent<CanvasGroup>();
  group->blocksRaycasts = false;
  Input::PointerDown(0, centre);
  Input::PointerUp(0, centre);
  Step();
  // The log was not cleared after the disabled button was pressed, so exactly three entries also
  // prove that this button still kept its press from the item.
  EXPECT_EQ(log, (std::vector<std::string>{"item.down", "item.up", "item.click"}));
}

TEST_F(InputTest, UiThatCannotBeSeenTakesNoPress) {
  // A faded-out message or an invisible image over the board must not swallow presses meant for the
  // items under it; a faint but visible one still does.
  Target("item", {0, 0, 0}, 100);
  auto* canvas = GameObject::Create("Canvas");
  canvas->AddComponent<Canvas>();
  auto* holder = CreateUiObject("Holder", &canvas->transform(), {0, 0}, {300, 300});
  auto* group = holder->AddComponent<CanvasGroup>();
  auto* cover = CreateUiObject("Cover", &holder->transform(), {0, 0}, {300, 300});
  auto* image = cover->AddComponent<Image>();
  Step();
  Vector2 centre{270, 480};
  struct Case {
    float imageAlpha, groupAlpha;
    bool blocks;
    bool reachesItem;
    bool hitArea = false;  // a clear press area on purpose (a tab)
  };
  // Either alpha at 0 lets the press through, but 0.05 * 0.5 = 0.025 still blocks. A hit area
  // makes up for a clear image, not for a clear group: the last case reaches the item.
  for (Case c : {Case{1, 1, true, false}, Case{0, 1, true, true}, Case{1, 0, true, true},
                 Case{1, 1, false, true}, Case{0.05f, 0.5f, true, false}, Case{0, 1, true, false, true},
                 Case{0, 0, true, true, true}}) {
    SCOPED_TRACE(testing::Message() << c.imageAlpha << " " << c.groupAlpha << " " << c.blocks << " "
                                    << c.hitArea);
    image->color.a = c.imageAlpha;
    image->isHitArea = c.hitArea;
    group->alpha = c.groupAlpha;
    group->blocksRaycasts = c.blocks;
    log.clear();
    // HitTest sees the new alphas without a Step; the log below then checks that the queued press
    // takes the same way.
    EXPECT_EQ(Input::HitTest(centre) == cover, !c.reachesItem);
    Input::PointerDown(0, centre);
    Input::PointerUp(0, centre);
    Step();
    EXPECT_EQ(!log.empty(), c.reachesItem);
  }
}

TEST_F(InputTest, FingerCountAndMouseIsOneFinger) {
  Step();
  EXPECT_EQ(Input::touchCount(), 0);
  Input::PointerDown(0, {10, 10});
  Step();
  EXPECT_EQ(Input::touchCount(), 1);
  EXPECT_TRUE(Input::GetMouseButton(0));
  // Finger ids need not follow on from each other; id 0 is the one the mouse position and button
  // follow here.
  Input::PointerDown(7, {100, 100});
  Step();
  EXPECT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::mousePosition(), (Vector2{10, 10}))
      << "the second finger does not move the primary pointer";
  Input::PointerUp(7, {100, 100});
  Input::PointerUp(0, {10, 10});
  Step();
  Step();
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(InputTest, RotatedAndScaledColliderIsHitInItsOwnSpace) {
  auto* go = Target("bar", {0, 0, 0}, 1);
  // Turned by 90 degrees, the 4 by 0.5 bar covers 2 units up and down but only 0.25 to each side.
  // So (0, 1.5) hits and (1.5, 0) misses, the reverse of the unturned bar.
  go->GetComponent<BoxCollider2D>()->size = {4, 0.5f};
  go->transform().SetLocalRotation(90);
  Step();
  EXPECT_EQ(Input::HitTest(ScreenOf({0, 1.5f, 0})), go);
  EXPECT_EQ(Input::HitTest(ScreenOf({1.5f, 0, 0})), nullptr);
}

TEST_F(InputTest, ANewTargetStartsBeforeItsFirstPress) {
  struct Order : Component {
    std::vector<std::string>* log;
    explicit Order(std::vector<std::string>* l) : log(l) {}
    void Start() override { log->push_back("start"); }
    void OnMouseDown() override { log->push_back("down"); }
  };
  // It has no sprite: a collider is enough to be pressed.
  auto* go = GameObject::Create("fresh");
  go->AddComponent<BoxCollider2D>()->size = {1, 1};
  go->AddComponent<Order>(&log);
  // The press is queued in the same update the object appeared: it is handled in the next one.
  Input::PointerDown(0, ScreenOf({0, 0, 0}));
  Step();
  EXPECT_EQ(log, (std::vector<std::string>{"start", "down"}));
}
