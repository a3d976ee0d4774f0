// Boosters on the real board: presses and their rules, the magnet, the freeze, the meter, the
// purchase panel and the shuffle's quiet-repeat bound.
#include "board/FrameItemList.h"
#include "board/LevelModel.h"
#include "boosters/BoosterDriver.h"
#include "boosters/BoosterHud.h"
#include "boosters/NewItemCollectAnimation.h"
#include "boosters/PowerUpManager.h"
#include "boosters/PowerupPurchasePanel.h"
#include "platform/Render.h"
#include "platform/RenderSystem.h"
#include "play/ObjectFocus.h"
#include "services/LocalizationManager.h"
#include "support/BoardHarness.h"

using namespace sw;

class BoosterTest : public BoardTest {
 protected:
  PowerUpManager* pm() { return PowerUpManager::instance.get(); }
  void Build() { ASSERT_NE(BoosterHud::Build(pm()), nullptr); }
  void Unlock() {
    for (const char* k : {"magnetLock", "shuffleLock", "timeFreezeLock", "magicLock", "MagicMsg"})
      Prefs::SetInt(k, 1);
  }
  bool Logged(const std::string& name) {
    for (auto& [n, p] : session.events)
      if (n == name) return true;
    return false;
  }
  int IndexOf(const std::string& name) {
    for (size_t i = 0; i < session.events.size(); ++i)
      if (session.events[i].first == name) return static_cast<int>(i);
    return -1;
  }
  PowerupPurchasePanel* panel() { return PowerupPurchasePanel::instance.get(); }
  bool PanelShown() { return panel() && panel()->P_PurchasePanel->activeSelf(); }
};

TEST_F(BoosterTest, FirstStartGivesOneOfEachAndEverythingLocked) {
  for (const char* k : {"MagnetPowerUp", "ShufflePowerUp", "FreezePowerUp"})
    EXPECT_EQ(Prefs::GetInt(k), 1) << k;
  for (const char* k : {"magnetLock", "shuffleLock", "timeFreezeLock", "magicLock"}) {
    EXPECT_TRUE(Prefs::HasKey(k)) << k;
    EXPECT_EQ(Prefs::GetInt(k), 0) << k;
  }
}

TEST_F(BoosterTest, BadgesShowTheCountOrAPlusAtOnePointFour) {
  Unlock();
  Prefs::SetInt("MagnetPowerUp", 0);
  Prefs::SetInt("ShufflePowerUp", 3);
  Build();
  EXPECT_EQ(pm()->magnet_Count_Text->text, "+");
  EXPECT_FLOAT_EQ(pm()->magnet_Count_Text->transform().localScale().x, 1.4f);
  EXPECT_EQ(pm()->shuffle_Count_Text->text, "3");
  EXPECT_FLOAT_EQ(pm()->shuffle_Count_Text->transform().localScale().x, 1.f);
  EXPECT_FALSE(pm()->magnetUnlockObject->activeSelf());
}

TEST_F(BoosterTest, MagnetTakesBothFrontCopiesAndOneFromBehind) {
  Unlock();
  Build();
  PlaceFrames(R"([{"position":[-1.6,0],"layers":[["apple","apple","pear"],["kiwi","apple","lemon"]]},
                  {"position":[1.6,0],"layers":[["corn","kiwi",null]]}])");
  session.Advance(0.6f);
  ASSERT_EQ(pm()->GetHighestShowObjectInFrame(), (std::pair<std::string, int>{"apple", 2}));
  pm()->MagnetPowerUpClick(true);
  EXPECT_TRUE(pm()->isMagnetuse);
  EXPECT_TRUE(InputLock::Held());
  EXPECT_EQ(Prefs::GetInt("MagnetPowerUp"), 0);
  session.Advance(4);
  EXPECT_EQ(session.LiveItemCount(), 5);
  for (auto& r : GameManager::instance->GoodsItemsObject) EXPECT_NE(r->IdentityName(), "apple");
  EXPECT_FALSE(pm()->isMagnetuse);
  EXPECT_FALSE(InputLock::Held());
  EXPECT_EQ(GameManager::instance->comboCount, 1);
  EXPECT_EQ(GameManager::instance->Levelcoin, 1);
  ASSERT_TRUE(Logged("Magnet_Booster_Used"));
  EXPECT_EQ(session.events[IndexOf("Magnet_Booster_Used")].second["Level_No"],
            "1");  // a new player is at level 1
  EXPECT_EQ(Kind(0, 2), "pear");
  EXPECT_TRUE(S(0, 0)->isSlotEmpty);
}

TEST_F(BoosterTest, AMagnetThatEmptiesTheBoardWithTheClockNearlyOutWinsAndNothingLosesItAfter) {
  Unlock();
  Build();
  PlaceFrames(R"([{"position":[0,0],"layers":[["apple","apple","apple"]]}])");
  session.Advance(0.6f);
  GameManager* gm = GameManager::instance.get();
  gm->startTimer = true;
  gm->currentTime = 0.55f;  // the magnet holds the clock; once it ends 0.05 s would lose the level
  pm()->MagnetPowerUpClick(true);
  ASSERT_TRUE(pm()->isMagnetuse);
  session.Advance(4);
  EXPECT_EQ(gm->levelResult, "won");
  EXPECT_EQ(gm->lastFailFlag, "");
  EXPECT_FALSE(Logged("Level_Failed"));
  EXPECT_FALSE(gm->levelFailedMain->activeSelf());
  EXPECT_TRUE(gm->levelComplatePanel->activeSelf());
  EXPECT_GT(gm->currentTime, 0.5f);
  int completes = 0;
  for (auto& [n, p] : session.events) completes += n == "Level_Complete_Panel_Show_Variant";
  EXPECT_EQ(completes, 1);
  // Decided: a late loss or a second win test changes nothing.
  gm->LevelFailed("time");
  gm->CheckLevelComplated();
  session.Advance(1);
  EXPECT_EQ(gm->levelResult, "won");
  EXPECT_FALSE(gm->levelFailedMain->activeSelf());
  completes = 0;
  for (auto& [n, p] : session.events) completes += n == "Level_Complete_Panel_Show_Variant";
  EXPECT_EQ(completes, 1);
}

TEST_F(BoosterTest, ConflictsRefuseAPressButStillStartTheTimer) {
  Unlock();
  Build();
  PlaceFrames(R"([{"position":[0,0],"layers":[["apple","pear","kiwi"]]}])");
  session.Advance(0.6f);
  pm()->isShuffling = true;
  pm()->MagnetPowerUpClick(true);
  EXPECT_TRUE(GameManager::instance->startTimer);
  EXPECT_FALSE(pm()->isMagnetuse);
  EXPECT_EQ(Prefs::GetInt("MagnetPowerUp"), 1);
  pm()->ShufflePowerUpClick(true);
  EXPECT_EQ(Prefs::GetInt("ShufflePowerUp"), 1);
  // A running shuffle does not block the freeze.
  pm()->FreezePowerUpClick(true);
  EXPECT_TRUE(pm()->isFreezeTime);
  EXPECT_EQ(Prefs::GetInt("FreezePowerUp"), 0);
  EXPECT_FALSE(pm()->freezeBtn->interactable);
}

TEST_F(BoosterTest, TeachingAtTheUnlockLevelIsFreeAndStoresTheUnlock) {
  Prefs::SetInt("CurrentLevel", 2);
  Build();
  PlaceFrames(R"([{"position":[0,0],"layers":[["apple","apple","pear"]]}])");
  session.Advance(0.6f);
  pm()->CheckPowerUpLock();
  ASSERT_TRUE(BoosterHud::revealPanel);
  EXPECT_TRUE(BoosterHud::revealPanel->gameObject().activeSelf());
  EXPECT_TRUE(pm()->shuffleUnlockObject->activeSelf());  // not its level: stays locked
  BoosterHud::revealPanel->claimButton->Click();
  // The closing (0.2 s), then the flight (0.5 s): the picture ends on the magnet's button.
  session.Advance(0.75f);
  auto* picture = BoosterHud::revealPanel->itemImg->GetComponent<RectTransform>();
  Vector2 at = picture->ScreenPosition();
  Vector2 button = pm()->magnetBtn->GetComponent<RectTransform>()->ScreenPosition();
  EXPECT_LT(Vector2::Distance(at, button), 3.f)
      << at.x << "," << at.y << " vs " << button.x << "," << button.y;
  session.Advance(0.75f);
  EXPECT_FALSE(BoosterHud::revealPanel->gameObject().activeSelf());
  EXPECT_TRUE(pm()->magnetBtn->gameObject().activeSelf());
  EXPECT_TRUE(pm()->magnetBtn->GetComponent<ObjectFocus>()->isFocused());
  EXPECT_TRUE(InputLock::Held());
  pm()->MagnetPowerUpClick(true);
  EXPECT_EQ(Prefs::GetInt("magnetLock"), 1);
  EXPECT_EQ(Prefs::GetInt("MagnetPowerUp"), 1);
  EXPECT_TRUE(pm()->isMagnetuse);
  EXPECT_FALSE(pm()->magnetBtn->GetComponent<ObjectFocus>()->isFocused());
}

// The panel's balance reads as coins: in one pill, the "Coins" label, the coin and then the number
// the wallet holds, side by side (it was a bare "500").
TEST_F(BoosterTest, ThePurchasePanelShowsTheWalletAsCoins) {
  Unlock();
  Prefs::SetInt("MagnetPowerUp", 0);
  Prefs::SetInt("Ingamecurrency", 500);
  Build();
  PlaceFrames(R"([{"position":[0,0],"layers":[["apple","apple","pear"]]}])");
  session.Advance(0.6f);
  pm()->MagnetPowerUpClick(true);
  session.Advance(0.6f);
  ASSERT_TRUE(PanelShown());
  Text* balance = panel()->gameCoin.get();
  ASSERT_TRUE(balance);
  EXPECT_EQ(balance->text, "500");
  Transform* pill = balance->transform().parent();
  ASSERT_TRUE(pill);
  Image* coin = nullptr;
  Text* label = nullptr;
  for (Transform* c : pill->children()) {
    if (auto* img = c->gameObject().GetComponent<Image>(); img && c->gameObject().name == "Coin") coin = img;
    if (auto* t = c->gameObject().GetComponent<Text>(); t && t != balance) label = t;
  }
  ASSERT_TRUE(coin) << "a coin beside the number";
  ASSERT_TRUE(label) << "a label naming the number";
  EXPECT_EQ(label->text, LocalizationManager::TextOr("coins", "Coins"));
  Rect l = RenderSystem::ScreenBox(*label->rectTransform()),
       c = RenderSystem::ScreenBox(*coin->rectTransform()),
       b = RenderSystem::ScreenBox(*balance->rectTransform());
  EXPECT_LE(l.x + l.width, c.x + 1) << "the label stands left of the coin";
  EXPECT_LE(c.x + c.width, b.x + 1) << "the coin stands left of the number";
  EXPECT_LT(std::fabs((c.y + c.height / 2) - (b.y + b.height / 2)), c.height / 2) << "on one line";
}

TEST_F(BoosterTest, BuyingAMagnetForCoinsUsesItAtOnce) {
  Unlock();
  Prefs::SetInt("MagnetPowerUp", 0);
  Build();
  PlaceFrames(R"([{"position":[0,0],"layers":[["apple","apple","pear"]]}])");
  session.Advance(0.6f);
  pm()->MagnetPowerUpClick(true);
  session.Advance(0.6f);
  ASSERT_TRUE(PanelShown());
  EXPECT_TRUE(InputLock::Held());
  EXPECT_EQ(panel()->powerupPurchasePrice, PowerupPurchasePanel::DefaultPrice("Magnet"));
  int before = Prefs::GetInt("Ingamecurrency");
  panel()->purchaseByCoinBtn->Click();
  session.Advance(0.5f);
  EXPECT_EQ(Prefs::GetInt("Ingamecurrency"), before - panel()->powerupPurchasePrice);
  int bought = IndexOf("Magnet_Booster_Purchased"), used = IndexOf("Magnet_Booster_Used");
  ASSERT_GE(bought, 0);
  EXPECT_EQ(session.events[bought].second["PurchasedBy"], "Coin");
  EXPECT_GT(used, bought);
  EXPECT_EQ(Prefs::GetInt("MagnetPowerUp"), 0);
  EXPECT_TRUE(pm()->isMagnetuse);
  EXPECT_FALSE(PanelShown());
}

TEST_F(BoosterTest, ClosingThePanelWithoutBuyingLeavesItClosedAndInputFree) {
  Unlock();
  Prefs::SetInt("MagnetPowerUp", 0);
  Build();
  PlaceFrames(R"([{"position":[0,0],"layers":[["apple","apple","pear"]]}])");
  session.Advance(0.6f);
  pm()->MagnetPowerUpClick(true);
  session.Advance(0.6f);
  panel()->closeBtn->Click();
  session.Advance(0.6f);
  EXPECT_FALSE(PanelShown());
  EXPECT_FALSE(InputLock::Held());
  EXPECT_FALSE(pm()->isMagnetuse);
}

TEST_F(BoosterTest, TooFewCoinsReopensThePanelAndKeepsTheContinuation) {
  Unlock();
  Prefs::SetInt("MagnetPowerUp", 0);
  Prefs::SetInt("Addcurrencyfirsttime", 1);
  Prefs::SetInt("Ingamecurrency", 10);
  Build();
  PlaceFrames(R"([{"position":[0,0],"layers":[["apple","apple","pear"]]}])");
  session.Advance(0.6f);
  pm()->MagnetPowerUpClick(true);
  session.Advance(0.6f);
  panel()->purchaseByCoinBtn->Click();
  session.Advance(1);
  EXPECT_TRUE(PanelShown());
  EXPECT_TRUE(panel()->purchaseByCoinBtn->interactable);
  EXPECT_EQ(Prefs::GetInt("Ingamecurrency"), 10);
  EXPECT_EQ(Prefs::GetInt("MagnetPowerUp"), 0);
  EXPECT_FALSE(pm()->isMagnetuse);
  EXPECT_TRUE(InputLock::Held());
}

TEST_F(BoosterTest, AVideoThatIsNotRewardedTurnsTheOffersBackOn) {
  Unlock();
  Prefs::SetInt("ShufflePowerUp", 0);
  Build();
  PlaceFrames(R"([{"position":[0,0],"layers":[["apple","apple","pear"]]}])");
  session.Advance(0.6f);
  pm()->ShufflePowerUpClick(true);
  session.Advance(0.6f);
  session.rewardedVideoGranted = false;
  panel()->purchaseByAdsBtn->Click();
  EXPECT_EQ(session.videoPlacements.back(), "Shuffle_Booster_Purchased");
  EXPECT_TRUE(panel()->purchaseByAdsBtn->interactable);
  EXPECT_EQ(Prefs::GetInt("ShufflePowerUp"), 0);
  session.rewardedVideoGranted = true;
  panel()->purchaseByAdsBtn->Click();
  session.Advance(0.5f);
  EXPECT_EQ(session.events[IndexOf("Shuffle_Booster_Purchased")].second["PurchasedBy"], "WatchAd");
  EXPECT_TRUE(pm()->isShuffling);
}

TEST_F(BoosterTest, FreezeStopsTheTimerAndCountsDownFromTen) {
  Unlock();
  Build();
  PlaceFrames(R"([{"position":[0,0],"layers":[["apple","pear","kiwi"]]}])");
  session.Advance(0.6f);
  GameManager::instance->startTimer = true;
  pm()->FreezePowerUpClick(true);
  float t0 = GameManager::instance->currentTime;
  EXPECT_FALSE(pm()->isFreezeTimeCounterStart);  // the trail is still flying
  session.Advance(0.75f);
  ASSERT_TRUE(pm()->isFreezeTimeCounterStart);
  EXPECT_EQ(pm()->counterTimeLeft->text, "10");
  EXPECT_GT(pm()->counterOverlay->GetComponent<Image>()->fillAmount, 0.98f);
  session.Advance(5);
  EXPECT_FLOAT_EQ(GameManager::instance->currentTime, t0);
  EXPECT_EQ(pm()->counterTimeLeft->text, "5");
  session.Advance(5.5f);
  EXPECT_FALSE(pm()->isFreezeTime);
  EXPECT_FALSE(pm()->counterOverlay->activeSelf());
  EXPECT_TRUE(pm()->freezeBtn->interactable);
  EXPECT_LT(GameManager::instance->currentTime, t0);
}

TEST_F(BoosterTest, MeterChargesInFiveStepsEmptiesAtFourFifthsAndARefusedPressCostsNothing) {
  Unlock();
  Build();
  PlaceFrames(R"([{"position":[0,0],"layers":[["apple","pear","kiwi"]]}])");
  session.Advance(0.6f);
  for (int i = 0; i < 4; ++i) {
    pm()->MagicPowerupSliderFill();
    session.Advance(0.6f);
  }
  EXPECT_NEAR(pm()->MagicFill(), 0.8f, 1e-5);
  pm()->MagicSliderRestart();
  EXPECT_EQ(pm()->MagicFill(), 0.f);
  for (int i = 0; i < 6; ++i) {
    pm()->MagicPowerupSliderFill();
    session.Advance(0.6f);
  }
  EXPECT_EQ(pm()->MagicFill(), 1.f);  // the sixth step adds nothing
  EXPECT_TRUE(pm()->isUseMagicPowerup);
  pm()->MagicSliderRestart();
  EXPECT_TRUE(pm()->isUseMagicPowerup);
  // Refused presses (a shuffle runs; the wand already fires) cost nothing: the charge stays and the
  // next charge is no longer.
  pm()->isShuffling = true;
  pm()->MagicPowerupUse();
  EXPECT_FALSE(pm()->isMagicUse);
  EXPECT_TRUE(pm()->isUseMagicPowerup);
  EXPECT_EQ(pm()->sliderFillCount, 5);
  pm()->isShuffling = false;
  pm()->isMagicUse = true;
  pm()->MagicPowerupUse();
  EXPECT_EQ(pm()->sliderFillCount, 5);
  pm()->isMagicUse = false;
}

TEST_F(BoosterTest, AWandPressOnABoardOfOneKindIsRefusedAndKeepsTheCharge) {
  Unlock();
  Build();
  PlaceFrames(R"([{"position":[0,0],"layers":[["apple","apple",null],["apple",null,null]]}])");
  session.Advance(0.6f);
  pm()->SetMagicFill(1);
  pm()->isUseMagicPowerup = true;
  pm()->MagicPowerupUse();
  EXPECT_FALSE(pm()->isMagicUse) << "nothing to repaint";
  EXPECT_TRUE(pm()->isUseMagicPowerup) << "the charge is kept";
  EXPECT_EQ(pm()->MagicFill(), 1.f);
  EXPECT_EQ(pm()->sliderFillCount, 5);
  EXPECT_TRUE(pm()->magicBtn->interactable) << "it can be pressed again";
  EXPECT_FALSE(InputLock::Held());
}

TEST_F(BoosterTest, WandRepaintsOtherKindsIntoTheFrontKindAndMatches) {
  Unlock();
  Build();
  PlaceFrames(R"([{"position":[-1.6,1.5],"layers":[["apple","apple","pear"]]},
                  {"position":[1.6,1.5],"layers":[["apple","pear","kiwi"]]},
                  {"position":[-1.6,-1.5],"layers":[["kiwi","pear","kiwi"]]},
                  {"position":[1.6,-1.5],"layers":[["apple","apple","apple"]]}])");
  session.Advance(0.6f);
  pm()->SetMagicFill(1);
  pm()->isUseMagicPowerup = true;
  pm()->MagicPowerupUse();
  EXPECT_TRUE(pm()->isMagicUse);
  EXPECT_EQ(pm()->m_itemName, "apple");
  ASSERT_EQ(pm()->tempIRef.size(), 6u);
  EXPECT_EQ(pm()->sliderFillCount, 8) << "a wand that fires makes the next charge three steps longer";
  session.Advance(3);
  EXPECT_FALSE(pm()->isMagicUse);
  // Every pear and kiwi became an apple; whole rows of apples matched away.
  for (auto& r : GameManager::instance->GoodsItemsObject)
    if (r) EXPECT_EQ(r->IdentityName(), "apple");
  EXPECT_LT(session.LiveItemCount(), 12);
}

TEST_F(BoosterTest, ABoardThatStaysFullEndsAsANoMoveFailureAfterTenQuietShuffles) {
  Unlock();
  Build();
  PlaceFrames(R"([{"position":[-1.6,0],"layers":[["apple","pear","kiwi"]]},
                  {"position":[1.6,0],"layers":[["lemon","corn","banana"]]}])");
  session.Advance(0.6f);
  pm()->ShufflePowerUpClick(true);
  EXPECT_TRUE(pm()->isShuffling);
  EXPECT_EQ(pm()->lastShuffle.K, 1);
  ASSERT_TRUE(session.AdvanceUntil([&] { return !pm()->isShuffling; }, 40));
  EXPECT_EQ(GameManager::instance->levelResult, "shuffle");
  EXPECT_EQ(session.LiveItemCount(), 6);
  EXPECT_TRUE(InputLock::Held());
}

TEST_F(BoosterTest, DriverViewPressesButtonsAndReportsTheBoosters) {
  Unlock();
  Build();
  PlaceFrames(R"([{"position":[0,0],"layers":[["apple","pear","kiwi"]]}])");
  session.Advance(0.6f);
  // Pressed as the driver presses them: a player's finger through the input's hit test.
  auto press = [&](GameObject* go) {
    auto r = session.PressAsPlayer(go);
    return r.pressed ? Json{{"ok", true}} : Json{{"ok", false}, {"error", r.reason}};
  };
  auto Handle = [&](const Json& c) { return BoosterDriver::Handle(c, press); };
  Json a = Handle({{"cmd", "booster"}, {"name", "freeze"}});
  ASSERT_TRUE(a["ok"].get<bool>()) << a.dump();
  EXPECT_TRUE(a["state"]["isFreezeTime"].get<bool>());
  EXPECT_EQ(a["state"]["FreezePowerUp"], 0);
  EXPECT_EQ(a["state"]["badges"]["freeze"], "+");
  EXPECT_FALSE(Handle({{"cmd", "booster"}, {"name", "rocket"}})["ok"].get<bool>());
  EXPECT_FALSE(Handle({{"cmd", "purchase"}, {"by", "coin"}})["ok"].get<bool>());
  Prefs::SetInt("MagnetPowerUp", 0);
  Handle({{"cmd", "booster"}, {"name", "magnet"}});
  session.Advance(0.6f);
  EXPECT_TRUE(BoosterDriver::State()["purchasePanelOpen"].get<bool>());
  EXPECT_TRUE(Handle({{"cmd", "purchase"}, {"by", "close"}})["ok"].get<bool>());
  session.Advance(0.6f);
  EXPECT_FALSE(BoosterDriver::State()["purchasePanelOpen"].get<bool>());
}

TEST_F(BoosterTest, ALockedBoosterSaysWhenItUnlocksInThePlayersLanguage) {
  struct Case {
    const char* language;
    std::string magnet, magic;
  } cases[] = {
      {"English", "Magnet: Unlocks at level ", "Keep playing to unlock the Magic Wand!"},
      {"German", "Magnet: Freigeschaltet ab Level ", "Spiel weiter, um den Zauberstab freizuschalten!"},
  };
  ASSERT_TRUE(LocalizationManager::CreateGameLocalization());  // the game's strings table
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    Prefs::SetString(LocalizationManager::kSelectedLanguageKey, c.language);
    Build();
    auto text = [](CanvasGroup* toast) {
      sw::Text* t = toast ? toast->gameObject().GetComponentInChildren<sw::Text>(true) : nullptr;
      return t ? t->text : std::string("<no toast>");
    };
    EXPECT_EQ(text(pm()->magnetLock_Msg.get()), c.magnet + std::to_string(pm()->magnetPowerupActiveLevel));
    EXPECT_EQ(text(pm()->magicLock_Msg.get()), c.magic);
  }
}

// A booster changes the board outside the board model's moves: the board's model is out of step
// from its start, and the next landing makes it again from the board as it then stands.
TEST_F(BoosterTest, ABoosterTakesTheBoardModelOutOfStepUntilTheNextLanding) {
  struct Case {
    const char* name;
    void (PowerUpManager::*press)(bool);
  } cases[] = {{"magnet", &PowerUpManager::MagnetPowerUpClick},
               {"shuffle", &PowerUpManager::ShufflePowerUpClick}};
  for (const auto& c : cases) {
    session.End();
    session.Begin();
    Unlock();
    Build();
    Prefs::SetInt("MagnetPowerUp", 1);
    Prefs::SetInt("ShufflePowerUp", 1);
    PlaceFrames(R"([{"position":[-1.6,0],"layers":[["apple","pear",null],["kiwi","kiwi","apple"]]},
                    {"position":[1.6,0],"layers":[["pear","kiwi",null],["apple","pear",null]]},
                    {"position":[0,2],"layers":[[null,null,null]]}])");
    session.Advance(0.6f);
    ASSERT_TRUE(session.LiveModel()) << c.name;
    ASSERT_TRUE(session.Drag(0, 0, 1, 2).moved) << c.name;
    ASSERT_TRUE(session.LiveModel()) << c.name << ": a landing keeps it in step";
    EXPECT_EQ(session.LiveModel()->KindAt(1, 2), 1) << c.name << ": the apple, the first kind named";
    (pm()->*c.press)(true);
    session.Advance(3.f);
    EXPECT_EQ(session.LiveModel(), nullptr) << c.name;
    // Any front item into a free slot of another frame (a shuffle deals at random): the model is
    // made again and takes the move.
    auto shown = [&](int f, int k) {
      auto* ir = session.FrontItem(f, k);
      return ir && !ir->matched;
    };
    int from = -1, column = -1, to = -1, into = -1;
    for (int f = 0; f < 3 && to < 0; ++f)
      for (int k = 0; k < 3 && to < 0; ++k)
        if (shown(f, k))
          for (int g = 0; g < 3 && to < 0; ++g)
            for (int m = 0; m < 3 && to < 0; ++m)
              if (g != f && !shown(g, m) && session.frame(g)->slot(m)->isSlotEmpty)
                from = f, column = k, to = g, into = m;
    ASSERT_GE(to, 0) << c.name;
    ASSERT_TRUE(session.Drag(from, column, to, into).moved) << c.name;
    const LevelModel* model = session.LiveModel();
    ASSERT_TRUE(model) << c.name;
    int onBoard = 0;
    for (int f = 0; f < 3; ++f)
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(shown(f, k), model->KindAt(f, k) != 0) << c.name << " frame " << f << " column " << k;
      }
    for (auto& r : GameManager::instance->GoodsItemsObject) onBoard += r && !r->matched;
    EXPECT_EQ(model->Live(), onBoard) << c.name;
  }
}
