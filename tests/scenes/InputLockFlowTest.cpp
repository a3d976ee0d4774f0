// The input lock through the gameplay scene: each panel, booster and tutorial holds the board under
// its own name and lets it go on every way out, and holders that overlap keep it until both are done.
#include <gtest/gtest.h>

#include <functional>

#include "board/Global.h"
#include "board/InputLock.h"
#include "boosters/PowerUpManager.h"
#include "boosters/PowerupPurchasePanel.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/store/Prefs.h"
#include "play/GameManager.h"
#include "scenes/GamePlayScene.h"
#include "support/GamePlayFixture.h"

using namespace sw;

class InputLockFlowTest : public GamePlayFixture {
 public:
  // The cases' steps reach the session and the level controller from outside the class.
  using GamePlayFixture::gm;
  using GamePlayFixture::session;
  void Begin() {
    BeginGamePlay();
    for (const char* k : {"magnetLock", "shuffleLock", "timeFreezeLock", "magicLock", "MagicMsg"})
      Prefs::SetInt(k, 1);
  }
  void Place(const std::string& frames) { GamePlayFixture::Place(frames, 300); }
  // Four kinds in threes over three frames, a free slot in each: a booster leaves a board to play on.
  void PlaceBoard() {
    Place(R"([{"position":[-1.6,0],"layers":[["apple","pear",null],["kiwi","corn","apple"]]},
              {"position":[1.6,0],"layers":[["pear","kiwi",null],["corn","apple","pear"]]},
              {"position":[0,2],"layers":[["corn","kiwi",null]]}])");
    session.Advance(0.6f);
  }
  PowerUpManager* pm() { return PowerUpManager::Current(); }
};

TEST_F(InputLockFlowTest, EachPanelAndBoosterHoldsTheBoardUnderItsNameAndFreesIt) {
  Begin();
  struct Case {
    const char* name;
    std::string_view holder;
    std::function<void(InputLockFlowTest&)> open, close;
  };
  const Case cases[] = {
      {"pause, resumed", InputHolder::kPause, [](auto& t) { ASSERT_TRUE(t.session.Press("PauseButton")); },
       [](auto& t) { ASSERT_TRUE(t.session.Press("ResumeButton")); }},
      {"pause, the quit step, stayed", InputHolder::kPause,
       [](auto& t) {
         ASSERT_TRUE(t.session.Press("PauseButton"));
         t.session.Advance(0.6f);
         t.gm()->pause->GotoHome();
         t.session.Advance(0.6f);
         ASSERT_TRUE(t.gm()->pause->levelQuitPanel->activeSelf());
       },
       [](auto& t) { t.gm()->pause->HandlePauseKey(); }},
      {"magnet", InputHolder::kMagnet, [](auto& t) { t.pm()->Press(BoosterKind::Magnet, true); }, nullptr},
      {"shuffle", InputHolder::kShuffle, [](auto& t) { t.pm()->Press(BoosterKind::Shuffle, true); }, nullptr},
      {"purchase panel, closed", InputHolder::kPurchase,
       [](auto& t) {
         Prefs::SetInt("MagnetPowerUp", 0);
         t.pm()->Press(BoosterKind::Magnet, true);
         t.session.Advance(0.6f);
       },
       [](auto& t) { PowerupPurchasePanel::instance->closeBtn->Click(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceBoard();
    ASSERT_FALSE(InputLock::Held());
    c.open(*this);
    EXPECT_TRUE(InputLock::HeldBy(c.holder)) << InputLock::Describe();
    EXPECT_FALSE(session.Drag(0, 0, 0, 2).pickedUp) << "the board takes no press meanwhile";
    session.Advance(0.6f);
    if (c.close) c.close(*this);
    ASSERT_TRUE(session.AdvanceUntil([] { return !InputLock::Held(); }, 8)) << InputLock::Describe();
    EXPECT_TRUE(gm()->result->Outcome().empty());
    // A shuffle may have left any slot empty: the board plays on from its first front item.
    int column = 0;
    while (column < 2 && !session.FrontItem(0, column)) ++column;
    EXPECT_TRUE(session.Drag(0, column, 1, 2).pickedUp) << "the board plays on";
  }
}

TEST_F(InputLockFlowTest, AddTimeAndTheWandMessageTogetherHoldTheBoardUntilBothAreDone) {
  Begin();
  Prefs::SetInt("MagicMsg", 0);  // the wand's charge is explained the first time
  Global::isAddTimerPowerUp = Global::isAddMagicPowerUp = true;
  PlaceBoard();
  EXPECT_TRUE(InputLock::HeldBy(InputHolder::kMagicTutorial)) << InputLock::Describe();
  EXPECT_FALSE(InputLock::HeldBy(InputHolder::kPreLevel)) << "the choice itself holds nothing once made";
  ASSERT_TRUE(session.AdvanceUntil([] { return !InputLock::HeldBy(InputHolder::kAddTime); }, 4));
  EXPECT_TRUE(InputLock::HeldBy(InputHolder::kMagicTutorial)) << "the message still waits for the wand";
  EXPECT_FALSE(session.Drag(0, 0, 0, 2).pickedUp);
  pm()->magic().Click();
  EXPECT_FALSE(InputLock::HeldBy(InputHolder::kMagicTutorial));
  ASSERT_TRUE(session.AdvanceUntil([] { return !InputLock::Held(); }, 8)) << InputLock::Describe();
}

TEST_F(InputLockFlowTest, ABoosterThatEndsTheLevelHandsTheBoardToTheLevelEnd) {
  Begin();
  Place(R"([{"position":[-1.6,0],"layers":[["apple","apple",null]]},
            {"position":[1.6,0],"layers":[["apple",null,null]]}])");
  session.Advance(0.6f);
  pm()->Press(BoosterKind::Magnet, true);
  EXPECT_TRUE(InputLock::HeldBy(InputHolder::kMagnet));
  ASSERT_TRUE(session.AdvanceUntil([] { return !InputLock::HeldBy(InputHolder::kMagnet); }, 8));
  EXPECT_EQ(gm()->result->Outcome(), "won");
  EXPECT_EQ(InputLock::Holders(), std::vector<std::string>{"level.end"});
  session.Advance(2);  // the complete panel is up
  EXPECT_EQ(InputLock::Holders(), std::vector<std::string>{"level.end"});
  // The next level starts with the board free.
  PlaceBoard();
  EXPECT_FALSE(InputLock::Held()) << InputLock::Describe();
}
