// Every level of the served sequence, placed in the real gameplay scene: each shelf lies in the play
// area between the heads-up display and the booster bar, and each front item takes a press.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "board/DragAndDrop.h"
#include "board/FrameMatch3.h"
#include "board/ItemBucket.h"
#include "board/ItemReferance.h"
#include "content/levels/LevelGenerator.h"
#include "levelgen/StandardSequence.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/store/Prefs.h"
#include "scenes/GamePlayScene.h"
#include "support/BoardSession.h"
#include "support/FreshStore.h"

namespace sw {
namespace {

constexpr int kSequenceLength = LevelGenerator::kStandardCount;  // what ./play serves
const std::vector<GeneratedLevel>& Sequence() { return StandardSequence(); }

// World y of a HUD element's bottom or top edge.
float EdgeY(const std::string& name, bool top) {
  GameObject* go = SceneManager::GetActiveScene().Find(name);
  auto* rt = go ? go->GetComponent<RectTransform>() : nullptr;
  if (!rt) return NAN;
  Rect r = rt->rect();
  Affine2 m = rt->CanvasMatrix();
  Vector2 s = m.Apply({r.x, top ? r.y + r.height : r.y});
  return Camera::main()->ScreenToWorldPoint({s.x, s.y, 0}).y;
}

class PlayAreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = std::make_unique<FreshStore>("playarea");
    Debug::SetEcho(false);
    BoardSession::Options o;
    o.width = 540;
    o.height = 960;
    session.Begin(GamePlayScene::SessionOptions(o));
  }
  void TearDown() override {
    session.End();
    store_.reset();
  }
  BoardSession session;
  std::unique_ptr<FreshStore> store_;
};

TEST_F(PlayAreaTest, EveryShelfOfTheSequenceIsInThePlayAreaAndEveryFrontItemTakesAPress) {
  const auto& levels = Sequence();
  ASSERT_EQ(levels.size(), static_cast<size_t>(kSequenceLength));
  int outside = 0, missed = 0;
  float closest = 1e9f;
  for (const auto& level : levels) {
    SCOPED_TRACE("level " + std::to_string(level.number));
    session.Place(level.level);
    session.Advance(level.level.floorY ? 1.0f : 0.1f);  // falling shelves settle on the floor
    // The play area as this level's view shows it: under the header and the combo bar, over the
    // magic meter and the booster bar.
    float top = std::min(EdgeY("Header", false), EdgeY("ComboSliderMain", false));
    float bottom = std::max(EdgeY("BoosterBar", true), EdgeY("MagicSliderMain", true));
    ASSERT_TRUE(top > bottom) << top << " " << bottom;
    float halfWidth = Camera::main()->worldWidth() / 2;
    closest = std::min(closest, halfWidth * 2);
    // Shelves and buckets with everything drawn on them.
    for (Renderer* r : Renderer::All()) {
      if (!r->isActiveAndEnabled()) continue;
      bool ofLevel = false;
      for (Transform* t = &r->transform(); t; t = t->parent())
        if (&t->gameObject() == session.levelRoot()) ofLevel = true;
      if (!ofLevel && r->gameObject().name != "BottomCollider") continue;
      Rect b = r->WorldBounds();
      if (b.width <= 0) continue;
      bool onScreenColumn = b.x < halfWidth && b.x + b.width > -halfWidth;  // movers pass out of view
      if (onScreenColumn && (b.y < bottom - 0.01f || b.y + b.height > top + 0.01f)) {
        if (++outside <= 10)
          ADD_FAILURE() << r->gameObject().name << " spans y " << b.y << " to " << b.y + b.height
                        << ", outside the play area " << bottom << " to " << top;
      }
    }
    // Every front item that the player may move takes the press at its centre.
    for (int f = 0; f < session.frameCount(); ++f) {
      FrameMatch3* frame = session.frame(f);
      if (!frame || frame->isFrameBlocked || (frame->isFrameCurtain && !frame->isCurtainOpen)) continue;
      for (int c = 0; c < 3; ++c) {
        ItemReferance* item = session.FrontItem(f, c);
        auto* drag = item ? item->GetComponent<DragAndDrop>() : nullptr;
        if (!drag || drag->isRopeLocked || drag->isLocked) continue;
        Vector2 at = item->transform().position().xy();
        if (std::fabs(at.x) > halfWidth - 0.3f) continue;  // a mover's item at the edge of the view
        GameObject* hit = Input::HitTest(session.WorldToScreen(at));
        session.PointerDown(at);
        session.Step(1);
        bool held = drag->Held() || Input::pressedObject() == &item->gameObject();
        session.PointerUp(at);
        session.AdvanceUntil([&] { return session.Settled(); }, 2);
        if (hit != &item->gameObject() || !held) {
          if (++missed <= 10)
            ADD_FAILURE() << "frame " << f << " column " << c << " at " << at.x << ", " << at.y
                          << " does not take the press (it goes to " << (hit ? hit->name : "nothing") << ")";
        }
      }
    }
  }
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(missed, 0);
  EXPECT_LT(closest, 6.f) << "levels of few shelves are shown closer";
}

}  // namespace
}  // namespace sw
