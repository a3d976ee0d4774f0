// The browser side of Application: the page calls a frame at every animation frame
// (emscripten_set_main_loop), and WebGL is always there to draw with.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/Application.h"
#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/MainLoop.h"
#include "platform/Physics2D.h"
#include "platform/Render.h"

namespace sw::platform_detail {
namespace {
std::function<bool(float)> gFrame;
std::function<void()> gEnd;
std::chrono::steady_clock::time_point gLast;
// The work of the latest frames (ms), for the page's measurements (shelfwise_frame_times).
constexpr size_t kFrameTimes = 600;
double gFrameTimes[kFrameTimes];
size_t gFrameCount = 0;

void OneFrame() {
  auto now = std::chrono::steady_clock::now();
  float dt = std::chrono::duration<float>(now - gLast).count();
  gLast = now;
  if (Application::isHeadless()) dt = 1.f / std::max(1, Application::options().fps);
  double start = emscripten_get_now();
  bool more = gFrame(dt);
  gFrameTimes[gFrameCount++ % kFrameTimes] = emscripten_get_now() - start;
  if (more) return;
  emscripten_cancel_main_loop();
  auto end = std::move(gEnd);
  gFrame = nullptr;
  if (end) end();
}
}  // namespace

// A hidden page (another tab, the phone's home screen, a closing tab) is a game sent to the
// background: components store what they keep, as a minimised window does on the desktop.
EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
  Engine::SendApplicationPause(event->hidden != 0);
  return EM_FALSE;
}

int RunMainLoop(std::function<bool(float dt)> frame, std::function<void()> end) {
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
  gFrame = std::move(frame);
  gEnd = std::move(end);
  gLast = std::chrono::steady_clock::now();
  // The browser's own frame rate (requestAnimationFrame); the stack is unwound back to the page here.
  emscripten_set_main_loop(OneFrame, 0, 1);
  return 0;  // not reached
}

bool HasGpu() { return true; }

// A first visit renders every synthesized sound (the music for a second of the page's time): on
// workers, while the loading scene runs, not in the frame that first plays one.
bool MakeSoundsAhead() { return true; }

}  // namespace sw::platform_detail

// The work of the latest frames (up to 600, oldest first), in milliseconds, as JSON.
extern "C" EMSCRIPTEN_KEEPALIVE const char* shelfwise_frame_times() {
  using namespace sw::platform_detail;
  static std::string text;
  nlohmann::json times = nlohmann::json::array();
  size_t n = std::min(gFrameCount, kFrameTimes);
  for (size_t i = gFrameCount - n; i < gFrameCount; ++i) times.push_back(gFrameTimes[i % kFrameTimes]);
  text = times.dump();
  return text.c_str();
}

// What the page's own tests see of the scene (read only): every active world object (with a collider
// when `pressable`), with its name, its parent's, its drawing order and its centre in canvas pixels
// from the top-left; and, unless `pressable`, every button of the screen UI that takes a press (`button`;
// `pressable` when a press at its centre reaches it), with its centre; and the texts of the screen UI
// (`text`) with their boxes' centres and sizes. Beside them, how many sounds play now (`sounding`).
extern "C" EMSCRIPTEN_KEEPALIVE const char* shelfwise_probe(int pressable) {
  using namespace sw;
  static std::string text;
  nlohmann::json objects = nlohmann::json::array();
  Camera* camera = Camera::main();
  Rect area = Screen::playArea();
  auto toCanvas = [&](Vector2 play) {
    return std::pair<float, float>{play.x + area.x, Screen::windowHeight() - (play.y + area.y)};
  };
  for (GameObject* go : Engine::AllObjects()) {
    if (!go || !go->activeInHierarchy()) continue;
    if (auto* rt = go->GetComponent<RectTransform>()) {
      if (pressable) continue;
      // A button of the screen UI that takes a press now, and whether a press at its centre reaches
      // it (nothing drawn over it).
      Transform* parent = go->transform().parent();
      if (auto* text = go->GetComponent<Text>(); text && !text->text.empty()) {
        // Its box on the canvas: centre and size.
        Rect r = rt->rect();
        auto [x0, y0] = toCanvas(rt->CanvasMatrix().Apply({r.x, r.y}));
        auto [x1, y1] = toCanvas(rt->CanvasMatrix().Apply({r.x + r.width, r.y + r.height}));
        objects.push_back({{"name", go->name},
                           {"parent", parent ? parent->gameObject().name : ""},
                           {"text", text->text},
                           {"x", (x0 + x1) / 2},
                           {"y", (y0 + y1) / 2},
                           {"width", std::abs(x1 - x0)},
                           {"height", std::abs(y1 - y0)}});
      }
      auto* button = go->GetComponent<Button>();
      Canvas* canvas = go->GetComponentInParent<Canvas>();
      if (!button || !button->IsInteractable() || !canvas ||
          canvas->renderMode != RenderMode::ScreenSpaceOverlay)
        continue;
      Rect r = rt->rect();
      Vector2 at = rt->CanvasMatrix().Apply({r.x + r.width / 2, r.y + r.height / 2});
      Button* reached = nullptr;
      GameObject* hit = Input::HitTest(at);
      for (Transform* t = hit ? &hit->transform() : nullptr; t && !reached; t = t->parent())
        reached = t->gameObject().GetComponent<Button>();
      auto [x, y] = toCanvas(at);
      objects.push_back({{"name", go->name},
                         {"parent", parent ? parent->gameObject().name : ""},
                         {"button", true},
                         {"pressable", reached == button},
                         {"x", x},
                         {"y", y}});
      continue;
    }
    if (!camera) continue;
    bool hasCollider = go->GetComponent<BoxCollider2D>() != nullptr;
    if (pressable && !hasCollider) continue;
    auto* renderer = go->GetComponent<SpriteRenderer>();
    Vector3 p = camera->WorldToScreenPoint(go->transform().position());
    Transform* parent = go->transform().parent();
    objects.push_back({{"name", go->name},
                       {"parent", parent ? parent->gameObject().name : ""},
                       {"pressable", hasCollider},
                       {"order", renderer ? renderer->sortingOrder : 0},
                       {"x", p.x + area.x},
                       {"y", Screen::windowHeight() - (p.y + area.y)}});
  }
  text = nlohmann::json{{"width", Screen::windowWidth()},
                        {"height", Screen::windowHeight()},
                        {"sounding", AudioDevice::SoundingChannelCount()},
                        {"objects", objects}}
             .dump();
  return text.c_str();
}
