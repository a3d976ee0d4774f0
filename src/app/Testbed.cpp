/*
 * Builds a small interactive scene from engine components and can also play it through scripted
 * pointer input. BuildTestbed runs when the scene is loaded and points each Good at the one Shelf;
 * from then on the mouse callbacks of Good do the work, asking the Shelf for a free place and
 * recording there who holds it. RunTestbedDemo feeds presses and moves to Input and steps frames
 * between them, so its drags take the same path as a player's. The scene must be registered before
 * it is loaded by name.
 */
#include "app/Testbed.h"

#include <cmath>
#include <filesystem>
#include <vector>

#include "board/Palette.h"
#include "platform/Application.h"
#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Physics2D.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/Tween.h"

namespace sw {
namespace {

// The shelf's three places; a good dropped near a free one settles there.
struct Shelf : Component {
  // Runs parallel to held: index i is the same place in both, so an entry added to one needs its
  // partner in the other. An empty held entry means the place is free.
  std::vector<Vector3> spots;
  std::vector<Ref<GameObject>> held;
  // Gives the index of the nearest free place within radius, or -1. Depth is left out of the
  // distance. bestD starts at the radius, so one comparison serves as both the reach limit and the
  // search for the minimum. From (-1.3, 0.8) the place at (-1.5, 0.72) is about 0.22 away and
  // wins, while the next at (0, 0.72) is 1.3 away and out of a 0.9 reach.
  int NearestFree(Vector3 p, float radius) const {
    int best = -1;
    float bestD = radius;
    for (size_t i = 0; i < spots.size(); ++i) {
      if (held[i]) continue;
      float d = Vector3::Distance({p.x, p.y, 0}, {spots[i].x, spots[i].y, 0});
      if (d <= bestD) best = static_cast<int>(i), bestD = d;
    }
    return best;
  }
};

// A draggable item. Its spot is an index into the shelf's places, or -1 while it belongs at home,
// and it must agree with the shelf's held entry; OnMouseUp is where both change.
struct Good : Component {
  Ref<Shelf> shelf;
  Vector3 home;
  int spot = -1;
  bool held = false;
  void OnMouseDown() override {
    held = true;
    Tween::Kill(&gameObject());
    transform().SetLocalScale({1.15f, 1.15f, 1});
    // Above the resting goods at 10 and the crates at 5, so the dragged one is drawn in front.
    // OnMouseUp puts it back to 10.
    if (auto* r = GetComponent<SpriteRenderer>()) r->sortingOrder = 50;
  }
  void OnMouseDrag() override {
    if (!held || !Camera::main()) return;
    Vector2 m = Input::mousePosition();
    Vector3 w = Camera::main()->ScreenToWorldPoint({m.x, m.y, 0});
    // Rides 0.2 above the pointer. The drop is measured from this raised position, not from the
    // pointer itself.
    transform().SetPosition({w.x, w.y + 0.2f, 0});
  }
  void OnMouseUp() override {
    if (!held) return;
    held = false;
    if (auto* r = GetComponent<SpriteRenderer>()) r->sortingOrder = 10;
    Tween::Scale(&transform(), 1.f, 0.12f);
    // Gives up the old place before the search; otherwise a good lifted and dropped back where it
    // was would find its own place taken.
    if (spot >= 0 && shelf) shelf->held[spot].reset();
    // Places are 1.5 apart, so a reach of 0.9 overlaps between neighbours: dropped at x = -0.8
    // level with the places, a good is 0.7 from the first and 0.8 from the second, and takes the
    // second when the first is occupied.
    int s = shelf ? shelf->NearestFree(transform().position(), 0.9f) : -1;
    Vector3 target = home;
    if (s >= 0) {
      // Booked at the drop, not when the glide ends, so another good released meanwhile cannot
      // pick the same place.
      shelf->held[s] = &gameObject();
      spot = s;
      target = shelf->spots[s];
    } else {
      spot = -1;
    }
    Tween::Move(&transform(), target, 0.25f).SetEase(Ease::OutQuad);
  }
};

// A short rising "pop": a sine sweep with a quick attack and a soft decay.
std::shared_ptr<AudioClip> PopClip() {
  // A ninth of a second: 44100 / 9 = 4900 sample frames.
  const int rate = 44100, n = rate / 9;
  // Two interleaved channels, hence twice n; both get the same value below.
  std::vector<int16_t> pcm(n * 2);
  double phase = 0;
  for (int i = 0; i < n; ++i) {
    double t = double(i) / n;
    double f = 520 + 480 * t;
    // The phase is summed step by step because the pitch changes with each sample, from 520 Hz
    // towards 1000 Hz. Multiplying the current pitch by the elapsed time instead would make the
    // sweep run too far.
    phase += 2 * 3.14159265358979 * f / rate;
    // The attack reaches full level at t = 1/40, about 2.8 ms in, and the power term falls to zero
    // at the end, so the clip neither starts nor stops with a click.
    double env = std::min(1.0, t * 40) * std::pow(1 - t, 2.5);
    // The factor 0.45 keeps the peak below 14746, well inside the 16-bit range.
    auto v = static_cast<int16_t>(std::sin(phase) * env * 0.45 * 32767);
    pcm[2 * i] = pcm[2 * i + 1] = v;
  }
  return AudioClip::FromSamples("pop", std::move(pcm), rate);
}

void BuildTestbed(Scene&) {
  auto* camGo = GameObject::Create("Main Camera");
  camGo->tag = "MainCamera";
  auto* cam = camGo->AddComponent<Camera>();
  cam->backgroundColor = Palette::kTestbedBackdrop;
  // The size is half the visible height: 6 * 960 / 540 * 0.5 = 5.33 units.
  cam->orthographicSize = 6.f * 960 / 540 * 0.5f;  // six world units across a 9:16 screen

  // Shelf with its soft shadow.
  auto shelfSprite =
      Sprite::RoundedRect("shelf", 120, 40, 14, Palette::kTestbedWood, Palette::kTestbedWoodDark, 4, true);
  auto* shadow = GameObject::Create("ShelfShadow");
  auto* sr = shadow->AddComponent<SpriteRenderer>();
  sr->sprite = Sprite::RoundedRect("shadow", 120, 40, 18, {0, 0, 0, 0.18f});
  sr->drawMode = SpriteDrawMode::Sliced;
  sr->size = {4.8f, 0.45f};
  shadow->transform().SetPosition({0.06f, -0.12f, 0});
  auto* shelfGo = GameObject::Create("Shelf");
  auto* shelfR = shelfGo->AddComponent<SpriteRenderer>();
  shelfR->sprite = shelfSprite;
  shelfR->drawMode = SpriteDrawMode::Sliced;
  shelfR->size = {4.8f, 0.4f};
  shelfR->sortingOrder = 1;
  auto* shelf = shelfGo->AddComponent<Shelf>();
  // Places at x = -1.5, 0 and 1.5, each with an empty held entry to keep the two lists the same
  // length.
  for (int i = 0; i < 3; ++i) {
    shelf->spots.push_back({-1.5f + 1.5f * i, 0.72f, 0});
    shelf->held.emplace_back();
  }

  // Goods waiting below the shelf.
  const std::pair<const char*, const char*> goods[] = {{"apple", "\xF0\x9F\x8D\x8E"},
                                                       {"cupcake", "\xF0\x9F\xA7\x81"},
                                                       {"banana", "\xF0\x9F\x8D\x8C"},
                                                       {"grapes", "\xF0\x9F\x8D\x87"},
                                                       {"donut", "\xF0\x9F\x8D\xA9"}};
  for (int i = 0; i < 5; ++i) {
    auto* g = GameObject::Create(goods[i].first);
    auto* r = g->AddComponent<SpriteRenderer>();
    r->sprite = Sprite::Emoji(goods[i].first, goods[i].second, 110);
    r->sortingOrder = 10;
    auto* col = g->AddComponent<BoxCollider2D>();
    col->size = {1.0f, 1.0f};
    auto* good = g->AddComponent<Good>();
    good->shelf = shelf;
    // Homes run from x = -2.2 to 2.2 in steps of 1.1, which leaves 0.1 between the unit-wide
    // colliders, so a press falls on one good at most.
    good->home = {-2.2f + 1.1f * i, -2.0f, 0};
    g->transform().SetPosition(good->home);
  }

  // A crate that falls onto the floor.
  auto* floor = GameObject::Create("Floor");
  floor->transform().SetPosition({0, -5.0f, 0});
  auto* floorR = floor->AddComponent<SpriteRenderer>();
  floorR->sprite = Sprite::RoundedRect("floor", 64, 32, 8, Palette::kTestbedWoodDark);
  floorR->drawMode = SpriteDrawMode::Sliced;
  floorR->size = {6.5f, 0.5f};
  auto* floorC = floor->AddComponent<BoxCollider2D>();
  floorC->size = {6.5f, 0.5f};
  // Static, so the floor stays put while crates land on it.
  floorC->isStatic = true;
  auto* crate = GameObject::Create("Crate");
  crate->transform().SetPosition({1.2f, 2.8f, 0});
  crate->transform().SetLocalRotation(8);
  auto* crateR = crate->AddComponent<SpriteRenderer>();
  crateR->sprite =
      Sprite::RoundedRect("crate", 80, 80, 10, {0.8f, 0.55f, 0.3f, 1}, Palette::kTestbedWoodDark, 6, true);
  crateR->sortingOrder = 5;
  auto* crateC = crate->AddComponent<BoxCollider2D>();
  crateC->size = {0.8f, 0.8f};
  // The body is what makes the crate fall. The goods have colliders but no body, so only dragging
  // and tweens move them.
  crate->AddComponent<RigidBody2D>();

  // Screen UI: title texts and a button that pops in.
  auto* canvasGo = GameObject::Create("Canvas");
  canvasGo->AddComponent<Canvas>();
  auto* title = CreateUiObject("Title", &canvasGo->transform(), {0, -150}, {1000, 140}, {0.5f, 1});
  auto* t = title->AddComponent<Text>();
  t->text = "Shelfwise \xF0\x9F\x9B\x92 Sort the shelves!";
  t->fontSize = 64;
  t->color = {0.36f, 0.2f, 0.1f, 1};
  const std::pair<const char*, const char*> lines[] = {
      {"Japanese", "\xE6\xA3\x9A\xE3\x82\x92\xE6\x95\xB4\xE7\x90\x86\xE3\x81\x97\xE3\x82\x88\xE3\x81\x86"},
      {"Korean",
       "\xEC\x84\xA0\xEB\xB0\x98\xEC\x9D\x84 \xEC\xA0\x95\xEB\xA6\xAC\xED\x95\x98\xEC\x84\xB8\xEC\x9A\x94"}};
  for (int i = 0; i < 2; ++i) {
    auto* line =
        CreateUiObject(lines[i].first, &canvasGo->transform(), {0, -260.f - 90 * i}, {1000, 90}, {0.5f, 1});
    auto* lt = line->AddComponent<Text>();
    lt->text = lines[i].second;
    lt->fontSize = 54;
    lt->language = i == 0 ? "ja" : "ko";
    lt->color = {0.45f, 0.27f, 0.14f, 1};
  }
  auto* btnGo = CreateUiObject("PlayButton", &canvasGo->transform(), {0, -520}, {460, 150}, {0.5f, 1});
  auto* img = btnGo->AddComponent<Image>();
  img->sprite =
      Sprite::RoundedRect("button", 96, 96, 40, {0.36f, 0.72f, 0.32f, 1}, {0.2f, 0.45f, 0.18f, 1}, 5, true);
  img->type = ImageType::Sliced;
  auto* btn = btnGo->AddComponent<Button>();
  auto* pop = btnGo->AddComponent<AudioSource>();
  pop->clip = PopClip();
  auto* label = CreateUiObject("Label", &btnGo->transform(), {0, 0}, {460, 150});
  auto* lt = label->AddComponent<Text>();
  lt->text = "Drop a crate";
  lt->fontSize = 56;
  lt->outlineColor = {0.15f, 0.35f, 0.12f, 1};
  lt->outlineWidth = 3;
  // The listener keeps a plain pointer to the AudioSource, which sits on the button's own object.
  // Each press adds a further crate; earlier ones stay.
  btn->AddListener([pop] {
    pop->Play();
    Debug::LogVerbose("button pressed: another crate");
    auto* c = GameObject::Create("Crate");
    c->transform().SetPosition({-1.8f, 4.5f, 0});
    auto* r = c->AddComponent<SpriteRenderer>();
    r->sprite =
        Sprite::RoundedRect("crate", 80, 80, 10, {0.8f, 0.55f, 0.3f, 1}, Palette::kTestbedWoodDark, 6, true);
    r->sortingOrder = 5;
    c->AddComponent<BoxCollider2D>()->size = {0.8f, 0.8f};
    c->AddComponent<RigidBody2D>();
  });
  // Starts at nothing and is full size after 0.3 + 0.5 = 0.8 s. At 60 frames a second the demo
  // presses it after about 1.0 s, so a shorter script would hit a button still growing.
  btnGo->transform().SetLocalScale({0, 0, 1});
  Tween::Scale(&btnGo->transform(), 1.f, 0.5f).SetEase(Ease::OutBack).SetDelay(0.3f);
}
}  // namespace

void RegisterTestbedScene() { SceneManager::RegisterScene("Testbed", BuildTestbed); }

int RunTestbedDemo(const std::string& outDir) {
  std::filesystem::create_directories(outDir);
  RegisterTestbedScene();
  SceneManager::LoadScene("Testbed");
  // At least one frame per second, so the division cannot be by zero.
  const float dt = 1.f / std::max(1, Application::options().fps);
  auto run = [&](float seconds) {
    // Rounds to the nearest whole frame: 0.05 s at 60 fps is 3 frames, but 1/60 s at 20 fps is
    // none.
    for (int i = 0, n = static_cast<int>(seconds / dt + 0.5f); i < n; ++i) Application::Frame(dt);
  };
  auto screen = [](Vector3 world) {
    Vector3 s = Camera::main()->WorldToScreenPoint(world);
    return Vector2{s.x, s.y};
  };
  int shots = 0;
  run(0.2f);
  if (Application::Screenshot(outDir + "/testbed-start.png")) ++shots;
  // Drag the apple onto the shelf's first place, a bit off, as a hand would.
  GameObject* apple = SceneManager::GetActiveScene().Find("apple");
  if (apple && Camera::main()) {
    Vector2 from = screen(apple->transform().position());
    // With the 0.2 lift the good is released near (-1.3, 0.8), within reach of the place at (-1.5,
    // 0.72).
    Vector2 to = screen({-1.3f, 0.6f, 0});
    Input::PointerDown(0, from);
    // Frames must pass between press, moves and release for the components to see each as a
    // separate step.
    run(0.05f);
    for (int i = 1; i <= 12; ++i) {
      Input::PointerMove(0, from + (to - from) * (i / 12.f));
      run(1.f / 60);
    }
    Input::PointerUp(0, to);
  }
  // Then drag the cupcake and let go on nothing: it glides home.
  GameObject* cupcake = SceneManager::GetActiveScene().Find("cupcake");
  // Longer than the 0.25 s glide, so the apple has settled before the next drag begins.
  run(0.4f);
  if (cupcake) {
    Vector2 from = screen(cupcake->transform().position());
    Input::PointerDown(0, from);
    run(0.05f);
    Input::PointerMove(0, from + Vector2{150, -170});
    run(0.1f);
    // Taken before the release, so the picture shows the good enlarged and in the air.
    if (Application::Screenshot(outDir + "/testbed-dragging.png")) ++shots;
    Input::PointerUp(0, from + Vector2{150, -170});
  }
  // Press the button: a second crate drops and the pop sound plays.
  if (GameObject* button = SceneManager::GetActiveScene().Find("PlayButton")) {
    Vector2 at = button->GetComponent<RectTransform>()->ScreenPosition();
    Input::PointerDown(0, at);
    run(0.1f);
    Input::PointerUp(0, at);
  }
  // Leaves time for the glide home and for the new crate to fall before the last picture.
  run(1.6f);
  if (Application::Screenshot(outDir + "/testbed-settled.png")) ++shots;
  for (auto& played : AudioDevice::TakePlayed()) Debug::LogVerbose("sound played: " + played.clip);
  // Three when all went well. main compares the total exactly, so adding or dropping a screenshot
  // here means changing the number there.
  return shots;
}

}  // namespace sw
