/*
 * Publishes what a player could press or drag as a JSON file for scripted players. Write runs
 * after each engine update, at most every 250 ms: it gathers the scene, the reachable buttons and
 * the board, and rewrites the file when the text differs from the last one. Board adds the next
 * move, taken from the onboarding hand or from a solver running on its own thread, whose result is
 * picked up by a later pass. The path, last text, sequence number and solver state live in
 * file-level variables.
 */
#include "app/BoardFile.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "board/FrameMatch3.h"
#include "board/Global.h"
#include "board/ItemBucket.h"
#include "board/ItemDropSlot.h"
#include "board/ItemReferance.h"
#include "content/levels/LevelSolver.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/UpdateHooks.h"
#include "platform/Widgets.h"
#include "platform/formats/Files.h"
#include "platform/formats/JsonRecord.h"
#include "play/GameManager.h"
#include "progression/LevelManager.h"
#include "progression/OnBording.h"
#include "scenes/GamePlayRuntime.h"
#include "services/SceneNames.h"

namespace sw {
namespace {
std::string gPath;
std::string gLast;
std::chrono::steady_clock::time_point gNext;
uint64_t gSeq = 0;
// Shared by the solver thread and the main thread; mutex guards done and line.
struct Solved {
  std::mutex mutex;
  bool done = false;
  SolveResult line;
};
// The solve for the latest board. A new board replaces the pointer, while an older thread keeps
// its own Solved alive and writes its outdated line there, unseen.
struct {
  std::string key;
  std::shared_ptr<Solved> result;
} gSolving;

// Play-area pixels from the bottom-left to window pixels from the top-left.
Json WindowPoint(Vector2 play) {
  // The y axis is flipped: with the area at (100, 0) in a window 800 high, play point (50, 200)
  // becomes (150, 600).
  Rect area = Screen::playArea();
  return Json::array({static_cast<int>(std::lround(area.x + play.x)),
                      static_cast<int>(std::lround(Screen::windowHeight() - (area.y + play.y)))});
}

Json WorldPoint(Vector3 world) {
  Camera* cam = Camera::main();
  if (!cam) return nullptr;
  Vector3 s = cam->WorldToScreenPoint(world);
  return WindowPoint({s.x, s.y});
}

// Screen UI buttons a press at their centre reaches now, by name.
Json Buttons() {
  Json out = Json::object();
  std::set<Button*> seen;
  for (Graphic* g : Graphic::All()) {
    auto* b = g->GetComponent<Button>();
    // A button is taken up once, even if its object carries several graphics, and must be active
    // and interactable.
    if (!b || !seen.insert(b).second || !b->gameObject().activeInHierarchy() || !b->IsInteractable())
      continue;
    auto* rt = b->GetComponent<RectTransform>();
    Canvas* canvas = b->gameObject().GetComponentInParent<Canvas>();
    if (!rt || !canvas || canvas->renderMode != RenderMode::ScreenSpaceOverlay) continue;
    Rect r = rt->rect();
    Vector2 at = rt->CanvasMatrix().Apply({r.x + r.width / 2, r.y + r.height / 2});
    Button* reached = nullptr;
    GameObject* hit = Input::HitTest(at);
    // Climbs from the object hit at the centre to the nearest Button. If something else covers the
    // centre, that is not b and b is left out.
    for (Transform* t = hit ? &hit->transform() : nullptr; t && !reached; t = t->parent())
      reached = t->gameObject().GetComponent<Button>();
    if (reached == b) out[b->gameObject().name] = WindowPoint(at);
  }
  return out;
}

// The board on screen and the next move of its solver's line (the onboarding's: the hand's).
Json Board() {
  Json out = {{"playable", false}};
  LevelManager* lm = LevelManager::instance.get();
  if (SceneManager::GetActiveScene().name != SceneName::kGamePlay || !lm) return out;
  // The timer tutorial of level 1 waits for a tap on the timer.
  if (GameManager* gm = GameManager::Current(); gm && gm->clock->isTimerTutorial && gm->clock->levelTimeMain)
    if (auto* rt = gm->clock->levelTimeMain->GetComponent<RectTransform>()) {
      Rect r = rt->rect();
      out["tap"] = WindowPoint(rt->CanvasMatrix().Apply({r.x + r.width / 2, r.y + r.height / 2}));
    }
  GamePlayRuntime view;  // a reader of the level on the board: it builds and steps nothing
  // While items move or input is locked, the board is reported as not playable, though a "tap" set
  // above stays in the answer.
  if (!view.Sync() || view.LiveItemCount() == 0 || !view.Settled() || InputLock::Held()) return out;
  out["playable"] = true;
  auto slotPoint = [&](int f, int c) -> Json {
    FrameMatch3* fr = view.frame(f);
    ItemDropSlot* s = fr ? fr->slot(c) : nullptr;
    return s ? WorldPoint(s->transform().position()) : Json(nullptr);
  };
  if (lm->isonBordingLevel && OnBording::Current() && OnBording::Current()->guidedItem()) {
    ItemReferance* guided = OnBording::Current()->guidedItem()->item();
    // The guided item is looked for among the front items of frame 0; its target is the middle
    // slot of frame 1.
    for (int c = 0; c < 3; ++c)
      if (view.FrontItem(0, c) == guided)
        out["next"] = {{"from", WorldPoint(guided->transform().position())}, {"to", slotPoint(1, 1)}};
    return out;
  }
  auto board = view.CurrentBoard();
  if (!board) return out;
  // Solved again only when the board changed, on a thread of its own, so that the search never
  // lengthens a frame of the game it describes; until its answer comes there is no next move.
  std::string key = view.State()["frames"].dump() + view.State()["buckets"].dump();
  if (key != gSolving.key) {
    gSolving.key = key;
    auto result = std::make_shared<Solved>();
    gSolving.result = result;
    // The thread gets its own copy of the board and a share of the result, so it touches nothing
    // of the running game; the lock is taken after the search, so the main thread does not wait
    // for it.
    std::thread([level = *board, result] {
      SolveResult line = LevelSolver::Solve(level);
      std::lock_guard<std::mutex> lock(result->mutex);
      result->line = std::move(line);
      result->done = true;
    }).detach();
  }
  SolveResult line;
  {
    std::lock_guard<std::mutex> lock(gSolving.result->mutex);
    if (!gSolving.result->done) return out;
    line = gSolving.result->line;
  }
  // Without a winning line the board stays playable but carries no "next".
  if (!line.won() || line.moves.empty()) return out;
  const auto& m = line.moves.front();
  Json from = nullptr;
  if (m.fromBucket >= 0) {
    // A bucket move starts at the first item in the bucket whose TouchOn() holds; if there is
    // none, "from" stays null.
    if (ItemBucket* bk = view.bucket(m.fromBucket); bk && bk->bucketItemsList)
      for (auto& r : bk->bucketItemsList->bucketItems)
        if (r && r->TouchOn()) {
          from = WorldPoint(r->transform().position());
          break;
        }
  } else if (ItemReferance* ir = view.FrontItem(m.fromFrame, m.fromColumn)) {
    from = WorldPoint(ir->transform().position());
  }
  out["next"] = {{"from", from}, {"to", slotPoint(m.toFrame, m.toColumn)}};
  return out;
}

void Write() {
  auto now = std::chrono::steady_clock::now();
  if (gPath.empty() || now < gNext) return;
  // Moved on before the comparison, so an unchanged board also waits 250 ms for its next look.
  gNext = now + std::chrono::milliseconds(250);
  Json j = {{"scene", SceneManager::GetActiveScene().name},
            {"level", LevelManager::instance ? LevelManager::instance->GetCurrentLevel() : 0},
            {"onboarding", LevelManager::instance && LevelManager::instance->isonBordingLevel},
            {"buttons", Buttons()},
            {"board", Board()}};
  std::string text = j.dump();
  // Compared without "seq", which is added afterwards; otherwise the rising number would make each
  // pass look like a change.
  if (text == gLast) return;
  gLast = text;
  j["seq"] = ++gSeq;
  std::string error;
  if (!Files::WriteAtomic(gPath, j.dump() + "\n", &error)) {
    Debug::LogError("board file " + gPath + " could not be written: " + error);
    // An empty path ends the writing for good, so a failing disk logs one error instead of four a
    // second.
    gPath.clear();
  }
}
}  // namespace

void BoardFile::Install(const std::string& path) {
  gPath = path;
  UpdateHooks::AddEndOfUpdate(Write);
}

}  // namespace sw
