/*
 * Tests the life of objects, components and scenes: the order of their callbacks, when destruction
 * takes effect and how one scene replaces another. Tracer components, a routine and a tween append
 * to the shared gTrace, and the tests drive the engine with Step or Run and compare the trace.
 * Many tests clear the trace midway to look at a single update. Scenes are registered as functions
 * that create their objects, and a load takes effect in a later Step.
 */
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/GameObject.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/Tween.h"

using namespace sw;

namespace {
// Global, so that the free coroutine and the tween callback can write to the same list as the
// components.
std::vector<std::string> gTrace;

struct Tracer : Component {
  std::string tag;
  explicit Tracer(std::string t = "") : tag(std::move(t)) {}
  void Awake() override { gTrace.push_back(tag + ".Awake"); }
  void OnEnable() override { gTrace.push_back(tag + ".OnEnable"); }
  void Start() override { gTrace.push_back(tag + ".Start"); }
  void Update() override { gTrace.push_back(tag + ".Update"); }
  void LateUpdate() override { gTrace.push_back(tag + ".LateUpdate"); }
  void OnDisable() override { gTrace.push_back(tag + ".OnDisable"); }
  void OnDestroy() override { gTrace.push_back(tag + ".OnDestroy"); }
};

// Suspends once, so its entry appears only if something resumes it in a later phase or update.
// That shows both when routines run and whether a destroyed owner's routine was dropped.
Routine TraceAfterFrame() {
  co_await NextFrame{};
  gTrace.push_back("routine");
}
}  // namespace

class Lifecycle : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Comes after the engine reset, so callbacks fired by the reset do not show up in a test's
    // trace.
    gTrace.clear();
  }
};

TEST_F(Lifecycle, AwakeAtOnceStartBeforeFirstUpdateThenPhasesInOrder) {
  auto* go = GameObject::Create("a");
  auto* t = go->AddComponent<Tracer>("a");
  EXPECT_EQ(gTrace, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
  t->StartCoroutine(TraceAfterFrame());
  // With 10 as its duration the tween is still running during the Step. The check on the last
  // entry folds repeated calls into one, so the trace does not depend on how often the callback
  // runs in a row.
  Tween::Value(nullptr, 0, 1, 10, [](float) {
    if (gTrace.empty() || gTrace.back() != "tween") gTrace.push_back("tween");
  });
  gTrace.clear();
  Step();
  // Routines resume after Update and before tweens and LateUpdate.
  EXPECT_EQ(gTrace, (std::vector<std::string>{"a.Start", "a.Update", "routine", "tween", "a.LateUpdate"}));
}

TEST_F(Lifecycle, InactiveObjectWakesWhenActivatedAndDisableStopsUpdates) {
  auto* go = GameObject::Create("a");
  // Switched off before the component is added, which holds back even Awake until the object is
  // activated.
  go->SetActive(false);
  go->AddComponent<Tracer>("a");
  Step();
  EXPECT_TRUE(gTrace.empty());
  go->SetActive(true);
  Step();
  EXPECT_EQ(gTrace,
            (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"}));
  gTrace.clear();
  go->SetActive(false);
  Step();
  EXPECT_EQ(gTrace, (std::vector<std::string>{"a.OnDisable"}));
}

TEST_F(Lifecycle, ChildInheritsInactiveParent) {
  auto* parent = GameObject::Create("p");
  auto* child = GameObject::Create("c", &parent->transform());
  child->AddComponent<Tracer>("c");
  parent->SetActive(false);
  EXPECT_TRUE(child->activeSelf());
  EXPECT_FALSE(child->activeInHierarchy());
  // The child was active when its component was added, so its first callbacks and the disabling
  // are already in the trace; only the Step is of interest.
  gTrace.clear();
  Step();
  EXPECT_TRUE(gTrace.empty());
}

TEST_F(Lifecycle, DestroyTakesEffectAtEndOfUpdateAndEveryRefReadsNone) {
  auto* go = GameObject::Create("victim");
  auto* t = go->AddComponent<Tracer>("v");
  auto* child = GameObject::Create("child", &go->transform());
  Ref<GameObject> ref = go;
  Ref<Tracer> cref = t;
  Ref<GameObject> childRef = child;
  // Copies of references held in a container must read none too, not just the named ones.
  std::vector<Ref<GameObject>> list{ref, childRef};

  // Destroys its target from inside an Update and reads the reference again straight after, the
  // one moment when the object is condemned but still there. In later updates the reference is
  // empty and it returns early.
  struct Killer : Component {
    Ref<GameObject> target;
    bool sawAliveAfterDestroy = false;
    void Update() override {
      if (!target) return;
      Destroy(target.get());
      sawAliveAfterDestroy = static_cast<bool>(target);  // still there until the update ends
    }
  };
  auto* killer = GameObject::Create("killer")->AddComponent<Killer>();
  killer->target = go;
  gTrace.clear();
  Step();
  EXPECT_TRUE(killer->sawAliveAfterDestroy);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(cref);
  // The child was never destroyed by name; it goes with its parent.
  EXPECT_FALSE(childRef);
  for (auto& r : list) EXPECT_EQ(r.get(), nullptr);
  EXPECT_EQ(gTrace.back(), "v.OnDestroy");
}

TEST_F(Lifecycle, PendingRoutinesTweensAndDelayedActionsOfADestroyedObjectNeverRun) {
  auto* go = GameObject::Create("owner");
  auto* t = go->AddComponent<Tracer>("o");
  bool waited = false, tweened = false;
  Wait(t, 0.1f, [&] { waited = true; });
  Tween::Scale(&go->transform(), 2.f, 0.5f).OnComplete([&] { tweened = true; });
  t->StartCoroutine(TraceAfterFrame());
  DestroyImmediate(go);
  // 60 steps, well past the 0.1 and 0.5 given above, so anything left pending would have fired by
  // now.
  Run(1);
  EXPECT_FALSE(waited);
  EXPECT_FALSE(tweened);
  EXPECT_EQ(std::count(gTrace.begin(), gTrace.end(), "routine"), 0);
  // The routine is removed, not just kept from resuming.
  EXPECT_EQ(Routines::Count(), 0u);
}

TEST_F(Lifecycle, DestroyImmediateInsideAwakeLeavesNoComponent) {
  struct SelfDestruct : Component {
    void Awake() override { DestroyImmediate(&gameObject()); }
  };
  auto* go = GameObject::Create("x");
  Ref<GameObject> ref = go;
  // AddComponent runs Awake before it returns, so it can come back with null and a caller must not
  // use the result unchecked in such a case.
  EXPECT_EQ(go->AddComponent<SelfDestruct>(), nullptr);
  EXPECT_FALSE(ref);
  // The next update has to cope with an object that vanished while it was being set up.
  Step();
}

TEST_F(Lifecycle, ReparentKeepsWorldPosition) {
  auto* a = GameObject::Create("a");
  a->transform().SetLocalPosition({2, 3, 0});
  a->transform().SetLocalScale({2, 2, 1});
  a->transform().SetLocalRotation(90);
  auto* b = GameObject::Create("b");
  b->transform().SetPosition({5, 1, 0});
  // Relative to a at (2, 3), b lies at offset (3, -2). Keeping its world position and size under a
  // parent turned by 90 degrees and scaled by 2 means new local values, such as a local scale of
  // 0.5.
  b->transform().SetParent(&a->transform());
  Vector3 p = b->transform().position();
  EXPECT_NEAR(p.x, 5, 1e-4);
  EXPECT_NEAR(p.y, 1, 1e-4);
  EXPECT_NEAR(b->transform().lossyScale().x, 1, 1e-4);
  // With the parent at the origin only the offset is left, so x becomes 3.
  a->transform().SetLocalPosition({0, 0, 0});
  EXPECT_NEAR(b->transform().position().x, 3, 1e-4);
  EXPECT_EQ(a->transform().Find("b"), &b->transform());
}

// ---------------------------------------------------------------- scenes

namespace {
// Both statics outlive an engine reset, so a test that uses them has to set them back first. The
// counter also counts a copy that destroys itself, as it goes up before the claim.
struct Controller : Component {
  static inline Ref<Controller> instance;
  static inline int awakes = 0;
  void Awake() override {
    ++awakes;
    // The first caller becomes the instance and stays across scene changes; a later one finds the
    // place taken and is destroyed.
    ClaimSingleInstance(this, instance);
  }
};
}  // namespace

TEST_F(Lifecycle, SceneChangeKeepsLongLivedControllerAndItsCopyDestroysItself) {
  Controller::instance.reset();
  Controller::awakes = 0;
  SceneManager::RegisterScene("One", [](Scene&) {
    GameObject::Create("Controller")->AddComponent<Controller>();
    GameObject::Create("OneOnly");
  });
  SceneManager::RegisterScene("Two", [](Scene&) { GameObject::Create("TwoOnly"); });
  SceneManager::LoadScene("One");
  Step();
  Controller* first = Controller::instance.get();
  ASSERT_NE(first, nullptr);
  Ref<GameObject> oneOnly = SceneManager::GetActiveScene().Find("OneOnly");
  ASSERT_TRUE(oneOnly);
  SceneManager::LoadScene("Two");
  Step();
  EXPECT_FALSE(oneOnly);
  EXPECT_EQ(Controller::instance.get(), first);
  // Entering the first scene again: its copy of the controller goes at once.
  SceneManager::LoadScene("One");
  Step();
  EXPECT_EQ(Controller::instance.get(), first);
  // Two wakes but one survivor: the copy does run Awake before it goes.
  EXPECT_EQ(Controller::awakes, 2);
  int controllers = 0;
  for (auto* o : Engine::AllObjects())
    if (o->name == "Controller") ++controllers;
  EXPECT_EQ(controllers, 1);
}

TEST_F(Lifecycle, BackgroundLoadHoldsActivationUntilAllowed) {
  SceneManager::RegisterScene("Old", [](Scene&) { GameObject::Create("OldObject"); });
  SceneManager::RegisterScene("New",
                              [](Scene&) { GameObject::Create("NewObject")->AddComponent<Tracer>("n"); });
  SceneManager::LoadScene("Old");
  Step();
  gTrace.clear();
  auto op = SceneManager::LoadSceneAsync("New");
  // Set before the first Step, so the load cannot activate in between.
  op->allowSceneActivation = false;
  Step(5);
  // A held load stops at 0.9 and is not done, however many updates pass; the last tenth comes with
  // activation.
  EXPECT_FLOAT_EQ(op->progress, 0.9f);
  EXPECT_FALSE(op->isDone);
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Old");
  EXPECT_TRUE(gTrace.empty()) << "the new scene must not wake before activation";
  op->allowSceneActivation = true;
  Step();
  EXPECT_TRUE(op->isDone);
  EXPECT_EQ(SceneManager::GetActiveScene().name, "New");
  EXPECT_EQ(SceneManager::GetActiveScene().Find("OldObject"), nullptr);
  EXPECT_EQ(gTrace.front(), "n.Awake");
}

TEST_F(Lifecycle, UnknownSceneIsLoggedAndNothingChanges) {
  LogCapture log;
  SceneManager::LoadScene("Nowhere");
  Step();
  EXPECT_TRUE(log.ContainsError("Nowhere"));
  // This is the name of the scene that is active after a reset.
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Untitled");
}

TEST_F(Lifecycle, ALoadAskedForWhileAnotherIsHeldReplacesIt) {
  SceneManager::RegisterScene("Held", [](Scene&) { GameObject::Create("HeldObject"); });
  SceneManager::RegisterScene("Plain", [](Scene&) { GameObject::Create("PlainObject"); });
  auto op = SceneManager::LoadSceneAsync("Held");
  op->allowSceneActivation = false;
  Step(2);
  // Already counts HeldObject, which exists although its scene is not active. Swapping it for
  // PlainObject, one for one, must leave the number unchanged.
  size_t before = Engine::ObjectCount();
  SceneManager::LoadScene("Plain");
  Step();
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Plain");
  // A replaced load does not report itself as done, so code that waits for isDone cannot take it
  // as the sign that the scene changed.
  EXPECT_FALSE(op->isDone);
  EXPECT_EQ(Engine::ObjectCount(), before) << "the held scene's objects are gone, the new one's are there";
  for (auto* o : Engine::AllObjects()) EXPECT_NE(o->name, "HeldObject");
}
