// The special frames' one-line teachings: which kinds a level holds, each kind taught once in the
// player's language across restarts, never in the onboarding levels, and never in the way of a
// panel or a tutorial that holds the board.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/InputLock.h"
#include "board/LevelLoader.h"
#include "content/LevelAsset.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/store/Prefs.h"
#include "progression/FrameTeaching.h"
#include "progression/LevelManager.h"
#include "scenes/GamePlayScene.h"
#include "services/LocalizationManager.h"
#include "support/BoardSession.h"
#include "support/FreshStore.h"

using namespace sw;

namespace {

// A file that fails to load is reported by EXPECT, which doesn't stop the test, so an empty
// LevelTemplate is handed back instead of reading an optional that holds nothing.
LevelTemplate FromFile(const std::string& name) {
  auto r = LevelLoader::LoadFile(std::string(SHELFWISE_TEST_DIR) + "/progression/levels/" + name);
  EXPECT_TRUE(r.level) << r.error;
  return r.level.value_or(LevelTemplate{});
}

// Wraps the two arguments in the smallest level document these tests need. Both are pasted in as
// they are, so each must be a complete JSON array; a slip in one shows up as a parse error printed
// with the whole text.
LevelTemplate ParseLevel(const std::string& framesJson, const std::string& bucketsJson = "[]") {
  std::string text = R"({"format":"shelfwise-level","version":1,"floor":{"y":-3},"frames":)" + framesJson +
                     R"(,"buckets":)" + bucketsJson + "}";
  auto r = LevelLoader::ParseText(text, "case.json");
  EXPECT_TRUE(r.level) << r.error << "\n" << text;
  return r.level.value_or(LevelTemplate{});
}

// The results are compared as whole vectors, so the order of the kinds counts as well as which
// ones are there: the moving bucket with a hidden item must give Moving, Bucket, Hidden in that
// order, and a kind too many fails just as a missing one does.
TEST(FrameKinds, ALevelHoldsTheKindsOfItsFramesItemsAndBuckets) {
  using K = FrameKind;
  // This shelf has no flag set and so adds no kind of its own. In the bucket case all three
  // expected kinds therefore come from the bucket and its item.
  const std::string plain = R"({"position":[-1.6,1],"layers":[["apple","apple","apple"]]})";
  struct Case {
    const char* what;
    std::string frames, buckets;
    std::vector<FrameKind> want;
  } cases[] = {
      {"plain shelves", "[" + plain + "]", "[]", {}},
      {"a chain lock",
       R"([{"position":[0,1],"isFrameBlocked":true,"lockedCount":2,"layers":[["kiwi", null, null]]}])",
       "[]",
       {K::ChainLock}},
      {"a curtain and a rope-locked item behind",
       R"([{"position":[0,1],"isFrameCurtain":true,"layers":[["kiwi", null, null],[{"sprite":"kiwi","isRopeLock":true}, null, null]]}])",
       "[]",
       {K::Curtain, K::Rope}},
      {"a vertical mover",
       R"([{"position":[0,1],"isMoveVertical":true,"layers":[["kiwi", null, null]]}])",
       "[]",
       {K::Moving}},
      {"a falling shelf",
       R"([{"position":[0,1],"isFrameDistroy":true,"layers":[["kiwi", null, null]]}])",
       "[]",
       {K::Falling}},
      {"a moving bucket with a hidden item",
       "[" + plain + "]",
       R"([{"position":[0,-2],"isMoveHorizontal":true,"items":[{"isHiddenItem":true,"mask":"kiwi"}]}])",
       {K::Moving, K::Bucket, K::Hidden}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FrameKindsIn(ParseLevel(c.frames, c.buckets)), c.want);
  }
  // The level file has to hold each kind listed in kFrameKinds, and FrameKindsIn has to return
  // them in that list's order. A kind added to the list but not to every_special.json fails here.
  std::vector<FrameKind> every(std::begin(kFrameKinds), std::end(kFrameKinds));
  EXPECT_EQ(FrameKindsIn(FromFile("every_special.json")), every);
}

class FrameTeachingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store comes first because the language written below must land in this test's own
    // prefs.db and not in the one of an earlier test.
    store_ = std::make_unique<FreshStore>("frameteaching");
    Debug::SetEcho(false);
    // A fixed language lets Line() and the banner look up the same text. A test that wants another
    // language overwrites this before Begin().
    Prefs::SetString(LocalizationManager::kSelectedLanguageKey, "English");
  }
  void TearDown() override {
    // The scene ends while its store still exists, so nothing torn down with the session finds the
    // settings already gone.
    session.End();
    store_.reset();
  }
  // The returned manager belongs to the running session. After Restart() the old pointer is stale
  // and Begin() has to be called for a new one.
  LevelManager* Begin() {
    session.Begin(GamePlayScene::SessionOptions());
    session.Step(3);
    return LevelManager::instance.get();
  }
  // The stored settings closed and opened again, as a restart of the program does.
  void Restart() {
    // The session ends before the settings close, and the same prefs.db is opened again, so only
    // what was stored survives into the next Begin().
    session.End();
    Prefs::Close();
    Prefs::Open(store_->dir() / "prefs.db");
  }
  // The banner's lines over `seconds`, one entry per teaching that came up.
  std::vector<std::string> LinesOver(float seconds) {
    // Samples the banner every 0.1 s of virtual time. A line is added when the banner comes up or
    // when its text changes while it stays up, so one line shown for 3 s is one entry, while the
    // same line hidden and shown again is two.
    std::vector<std::string> lines;
    bool up = false;
    for (float t = 0; t < seconds; t += 0.1f) {
      session.Advance(0.1f);
      // Looked up at each step because the teaching or its banner may not exist yet; either one
      // missing counts as not shown.
      FrameTeaching* ft = FrameTeaching::instance.get();
      bool now = ft && ft->banner && ft->banner->activeInHierarchy();
      if (now && (!up || lines.empty() || ft->line->text != lines.back())) lines.push_back(ft->line->text);
      up = now;
    }
    return lines;
  }
  static std::string Line(FrameKind k) { return LocalizationManager::TextOr(TeachingKey(k), "?"); }

  BoardSession session;
  std::unique_ptr<FreshStore> store_;
};

TEST_F(FrameTeachingTest, EachKindIsTaughtOnceAndNotAgainAfterARestart) {
  LevelManager* lm = Begin();
  ASSERT_NE(lm, nullptr);
  LevelTemplate every = FromFile("every_special.json");
  ASSERT_TRUE(lm->LoadLevel(LevelAsset{every, {}}, 30));
  std::vector<std::string> want;
  // The expected lines follow the order of kFrameKinds, so this checks the queue's order as well
  // as its content.
  for (FrameKind k : kFrameKinds) want.push_back(Line(k));
  // The window is seven show times plus two seconds for the gaps, one show time for each kind. A
  // longer list of kinds needs a larger factor, or the last lines fall outside it.
  EXPECT_EQ(LinesOver(7 * FrameTeaching::kShowSeconds + 2), want) << "every kind, one after the other";
  for (FrameKind k : kFrameKinds) EXPECT_TRUE(FrameTeaching::Taught(k)) << FrameKindName(k);

  // The same level is loaded in the same session, so here only the record of taught kinds can keep
  // the banner down.
  ASSERT_TRUE(lm->LoadLevel(LevelAsset{every, {}}, 30));
  EXPECT_TRUE(LinesOver(5).empty()) << "a retry teaches nothing again";

  Restart();
  // Restart() ended the session that owned the earlier manager, so the pointer is fetched again
  // before it is used.
  lm = Begin();
  ASSERT_TRUE(lm->LoadLevel(LevelAsset{every, {}}, 31));
  EXPECT_TRUE(LinesOver(5).empty()) << "nor does a level after a restart";
}

TEST_F(FrameTeachingTest, ALevelTeachesOnlyTheKindsNotMetBefore) {
  // Marks the chain lock as taught before the scene starts. The level below holds a chain and a
  // curtain, so just the curtain's line is left to show.
  Prefs::SetInt("FrameTaught_chain", 1);
  LevelManager* lm = Begin();
  LevelTemplate level = ParseLevel(
      R"([{"position":[-1.6,1],"isFrameBlocked":true,"lockedCount":1,"layers":[["kiwi","kiwi","kiwi"]]},)"
      R"({"position":[1.6,1],"isFrameCurtain":true,"layers":[["pear","pear","pear"]]}])");
  ASSERT_TRUE(lm->LoadLevel(LevelAsset{level, {}}, 12));
  EXPECT_EQ(LinesOver(6), std::vector<std::string>{Line(FrameKind::Curtain)});
  EXPECT_TRUE(FrameTeaching::Taught(FrameKind::Curtain));
  EXPECT_FALSE(FrameTeaching::Taught(FrameKind::Moving)) << "a kind not in the level stays to be taught";
}

TEST_F(FrameTeachingTest, ItWaitsForWhatHoldsTheBoardAndMakesWayWhenAPanelOpens) {
  LevelManager* lm = Begin();
  LevelTemplate level =
      ParseLevel(R"([{"position":[0,1],"isFrameCurtain":true,"layers":[["pear","pear","pear"]]}])");
  ASSERT_TRUE(lm->LoadLevel(LevelAsset{level, {}}, 12));
  InputLock::Take(InputHolder::kBoosterTutorial);  // the level's start frees the lock; the reveal takes it
  EXPECT_TRUE(LinesOver(3).empty()) << "not over a booster teaching";
  EXPECT_FALSE(FrameTeaching::Taught(FrameKind::Curtain));
  InputLock::Release(InputHolder::kBoosterTutorial);
  // Half a second is enough for the banner to come up, yet too short for the line to count as
  // read, which the pause further down depends on.
  session.Advance(0.5f);
  FrameTeaching* ft = FrameTeaching::instance.get();
  ASSERT_TRUE(ft && ft->banner && ft->banner->activeInHierarchy()) << "shown once the board is free";
  EXPECT_FALSE(InputLock::Held()) << "the teaching never holds the board";
  // A finger anywhere on the banner reaches what lies under it.
  auto* rt = ft->banner->GetComponent<RectTransform>();
  Rect r = rt->rect();
  Affine2 m = rt->CanvasMatrix();
  for (float fx : {0.05f, 0.3f, 0.5f, 0.7f, 0.95f}) {
    // Takes a point at mid height, a share fx along the width, and maps it from the banner's own
    // space to the canvas. With r.x = -200 and a width of 400, fx = 0.05 gives x = -180 and fx =
    // 0.95 gives x = 180, close to both ends.
    Vector2 at = m.Apply({r.x + r.width * fx, r.y + r.height / 2});
    GameObject* hit = Input::HitTest(at);
    bool onBanner = false;
    // A hit on a child of the banner would block the press just as well, so the walk goes up
    // through the parents. No hit at all leaves onBanner false.
    for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
      if (&t->gameObject() == ft->banner.get()) onBanner = true;
    EXPECT_FALSE(onBanner) << "a press at " << at.x << "," << at.y << " is taken by the banner";
  }
  InputLock::Take(InputHolder::kPause);
  session.Advance(0.2f);
  EXPECT_FALSE(ft->banner->activeInHierarchy()) << "the pause panel does not open under it";
  EXPECT_FALSE(FrameTeaching::Taught(FrameKind::Curtain)) << "up for less than a glance";
  InputLock::Release(InputHolder::kPause);
  // The first showing was cut short and left the kind untaught, so the line is queued again. This
  // time it stays up long enough to be stored as taught within the 1.5 s.
  EXPECT_EQ(LinesOver(1.5f), std::vector<std::string>{Line(FrameKind::Curtain)}) << "it comes again";
  EXPECT_TRUE(FrameTeaching::Taught(FrameKind::Curtain));
  InputLock::Take(InputHolder::kPause);
  session.Advance(0.2f);
  EXPECT_FALSE(ft->banner->activeInHierarchy());
  InputLock::Release(InputHolder::kPause);
  EXPECT_TRUE(LinesOver(4).empty()) << "read once is taught";
}

TEST_F(FrameTeachingTest, OnboardingLevelsTeachNothing) {
  LevelManager* lm = Begin();
  LevelTemplate curtain =
      ParseLevel(R"([{"position":[0,1],"isFrameCurtain":true,"layers":[["pear","pear","pear"]]}])");
  // The same kind of curtain level is taught when loaded as a numbered level, so the onboarding
  // alone makes the difference here. The kind also stays untaught, which leaves it for a later
  // level.
  lm->OnBordingLevel = {curtain};
  ASSERT_TRUE(lm->LoadOnBordingLevel(0));
  EXPECT_TRUE(LinesOver(3).empty());
  EXPECT_FALSE(FrameTeaching::Taught(FrameKind::Curtain));
}

TEST_F(FrameTeachingTest, TheLineIsInThePlayersLanguage) {
  // Replaces the English set by SetUp, and does so before Begin() so that the scene starts in
  // Japanese.
  Prefs::SetString(LocalizationManager::kSelectedLanguageKey, "Japanese");
  LevelManager* lm = Begin();
  LevelTemplate level =
      ParseLevel(R"([{"position":[0,1],"isMoveHorizontal":true,"layers":[["pear","pear","pear"]]}])");
  ASSERT_TRUE(lm->LoadLevel(LevelAsset{level, {}}, 12));
  auto lines = LinesOver(2);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "動く棚：通り過ぎるときにアイテムを取ろう");
  // The font has to change along with the language, since the line needs Japanese glyphs.
  EXPECT_EQ(FrameTeaching::instance->line->font, "NotoSansCJK-Bold");
}

}  // namespace
