// Boosters on the real board: presses and their rules, the magnet, the freeze, the meter, the
// purchase panel and the shuffle's quiet-repeat bound.
#include <optional>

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

// Fixture for booster tests on the real board. The usual order is Unlock and other prefs first,
// then Build for the booster bar, PlaceFrames for the goods, and 0.6 s for the goods to settle
// before a press.
class BoosterTest : public BoardTest {
 protected:
  PowerUpManager* pm() { return PowerUpManager::Current(); }
  // An ASSERT in a helper leaves the helper alone, not the test that called it, so a failed Build
  // is reported and the test body still runs on.
  void Build() { ASSERT_NE(BoosterHud::Build(pm()), nullptr); }
  // Stores 1 under the four lock keys and MagicMsg, so presses reach the boosters' own rules
  // instead of stopping at the lock. A test that wants one booster locked has to write its key
  // after this call.
  void Unlock() {
    for (const char* k : {"magnetLock", "shuffleLock", "timeFreezeLock", "magicLock", "MagicMsg"})
      Prefs::SetInt(k, 1);
  }
  // Searches the events the session has recorded since it began, by name alone; the parameters are
  // not compared.
  bool Logged(const std::string& name) {
    for (auto& [n, p] : session.events)
      if (n == name) return true;
    return false;
  }
  // Position of the first event of that name, or -1 when none was logged. Rule out the -1 before
  // using the result as a subscript, as the magnet and coin tests do. Two positions can also be
  // compared to prove the order of events.
  int IndexOf(const std::string& name) {
    for (size_t i = 0; i < session.events.size(); ++i)
      if (session.events[i].first == name) return static_cast<int>(i);
    return -1;
  }
  PowerupPurchasePanel* panel() { return PowerupPurchasePanel::instance.get(); }
  // A panel that does not exist counts as not shown, so this can be asked before one is built.
  bool PanelShown() { return panel() && panel()->P_PurchasePanel->activeSelf(); }
};

// Neither Unlock nor Build runs here: the values are what the fixture's own start has left in the
// prefs.
TEST_F(BoosterTest, FirstStartGivesOneOfEachAndEverythingLocked) {
  for (const char* k : {"MagnetPowerUp", "ShufflePowerUp", "FreezePowerUp"})
    EXPECT_EQ(Prefs::GetInt(k), 1) << k;
  for (const char* k : {"magnetLock", "shuffleLock", "timeFreezeLock", "magicLock"}) {
    // HasKey is what proves that the lock was stored; a 0 from GetInt would not by itself tell a
    // stored lock from a key that is not there.
    EXPECT_TRUE(Prefs::HasKey(k)) << k;
    EXPECT_EQ(Prefs::GetInt(k), 0) << k;
  }
}

TEST_F(BoosterTest, BadgesShowTheCountOrAPlusAtOnePointFour) {
  // The counts go in before Build because the badges are read right after it, with no frame
  // stepped in between. A count of 0 turns into "+" at scale 1.4, a count of 3 into "3" at scale
  // 1.
  Unlock();
  Prefs::SetInt("MagnetPowerUp", 0);
  Prefs::SetInt("ShufflePowerUp", 3);
  Build();
  EXPECT_EQ(pm()->magnet().view.countText->text, "+");
  EXPECT_FLOAT_EQ(pm()->magnet().view.countText->transform().localScale().x, 1.4f);
  EXPECT_EQ(pm()->shuffle().view.countText->text, "3");
  EXPECT_FLOAT_EQ(pm()->shuffle().view.countText->transform().localScale().x, 1.f);
  EXPECT_FALSE(pm()->magnet().view.unlockObject->activeSelf());
}

TEST_F(BoosterTest, MagnetTakesBothFrontCopiesAndOneFromBehind) {
  Unlock();
  Build();
  // Eight goods, three of them apples: two in the front row of frame 0 and one behind. The front
  // pair makes apple the kind to collect, with a count of 2, and the copy behind completes the
  // three.
  PlaceFrames(R"([{"position":[-1.6,0],"layers":[["apple","apple","pear"],["kiwi","apple","lemon"]]},
                  {"position":[1.6,0],"layers":[["corn","kiwi",null]]}])");
  session.Advance(0.6f);
  ASSERT_EQ(pm()->GetHighestShowObjectInFrame(), (std::pair<std::string, int>{"apple", 2}));
  pm()->Press(BoosterKind::Magnet, true);
  EXPECT_TRUE(pm()->magnet().running);
  EXPECT_TRUE(InputLock::Held());
  // The first start gave one magnet, and it is already spent while the magnet still runs.
  EXPECT_EQ(Prefs::GetInt("MagnetPowerUp"), 0);
  session.Advance(4);
  // Eight goods less the three apples leaves five.
  EXPECT_EQ(session.LiveItemCount(), 5);
  for (auto& r : GameManager::Current()->GoodsItemsObject) EXPECT_NE(r->IdentityName(), "apple");
  EXPECT_FALSE(pm()->magnet().running);
  EXPECT_FALSE(InputLock::Held());
  // The three collected apples count as one match: one step of the combo and one coin.
  EXPECT_EQ(GameManager::Current()->combo->comboCount, 1);
  EXPECT_EQ(GameManager::Current()->coins->Earned(), 1);
  ASSERT_TRUE(Logged("Magnet_Booster_Used"));
  EXPECT_EQ(session.events[IndexOf("Magnet_Booster_Used")].second["Level_No"],
            "1");  // a new player is at level 1
  // The pear still stands in the front row, so the row behind has not come forward: column 0 is
  // empty although a kiwi waits there.
  EXPECT_EQ(Kind(0, 2), "pear");
  EXPECT_TRUE(S(0, 0)->isSlotEmpty);
}

TEST_F(BoosterTest, AMagnetThatEmptiesTheBoardWithTheClockNearlyOutWinsAndNothingLosesItAfter) {
  Unlock();
  Build();
  PlaceFrames(R"([{"position":[0,0],"layers":[["apple","apple","apple"]]}])");
  session.Advance(0.6f);
  GameManager* gm = GameManager::Current();
  gm->startTimer = true;
  // startTimer is set above so that the clock really would run; without it the level could not be
  // lost on time and the test would prove nothing.
  gm->clock->currentTime = 0.55f;  // the magnet holds the clock; once it ends 0.05 s would lose the level
  pm()->Press(BoosterKind::Magnet, true);
  ASSERT_TRUE(pm()->magnet().running);
  session.Advance(4);
  EXPECT_EQ(gm->result->Outcome(), "won");
  EXPECT_EQ(gm->result->lastFailFlag, "");
  EXPECT_FALSE(Logged("Level_Failed"));
  EXPECT_FALSE(gm->result->levelFailedMain->activeSelf());
  EXPECT_TRUE(gm->result->levelComplatePanel->activeSelf());
  // Of the 0.55 s, less than 0.05 s has gone although 4 s were played: the clock stood still
  // during the magnet and did not go on after the win.
  EXPECT_GT(gm->clock->currentTime, 0.5f);
  // Counts the panel's events instead of asking whether there is one, since a win that is
  // announced twice would also pass a plain search.
  int completes = 0;
  for (auto& [n, p] : session.events) completes += n == "Level_Complete_Panel_Show_Variant";
  EXPECT_EQ(completes, 1);
  // Decided: a late loss or a second win test changes nothing.
  gm->LevelFailed("time");
  // With the board empty this test would find a win again; the outcome already stands, so no
  // second panel event may follow.
  gm->CheckLevelComplated();
  session.Advance(1);
  EXPECT_EQ(gm->result->Outcome(), "won");
  EXPECT_FALSE(gm->result->levelFailedMain->activeSelf());
  completes = 0;
  for (auto& [n, p] : session.events) completes += n == "Level_Complete_Panel_Show_Variant";
  EXPECT_EQ(completes, 1);
}

TEST_F(BoosterTest, ConflictsRefuseAPressButStillStartTheTimer) {
  Unlock();
  Build();
  PlaceFrames(R"([{"position":[0,0],"layers":[["apple","pear","kiwi"]]}])");
  session.Advance(0.6f);
  // The flag alone plays the part of a running shuffle: no goods move, so what follows tests the
  // refusal and nothing else.
  pm()->shuffle().running = true;
  pm()->Press(BoosterKind::Magnet, true);
  // The refused press has started the level's clock all the same, while the magnet neither runs
  // nor loses its one use.
  EXPECT_TRUE(GameManager::Current()->startTimer);
  EXPECT_FALSE(pm()->magnet().running);
  EXPECT_EQ(Prefs::GetInt("MagnetPowerUp"), 1);
  // A booster is in conflict with itself too: a second shuffle during the first is refused and the
  // count stays at 1.
  pm()->Press(BoosterKind::Shuffle, true);
  EXPECT_EQ(Prefs::GetInt("ShufflePowerUp"), 1);
  // A running shuffle does not block the freeze.
  pm()->Press(BoosterKind::TimeFreeze, true);
  EXPECT_TRUE(pm()->freeze().running);
  EXPECT_EQ(Prefs::GetInt("FreezePowerUp"), 0);
  EXPECT_FALSE(pm()->freeze().view.button->interactable);
}

TEST_F(BoosterTest, TeachingAtTheUnlockLevelIsFreeAndStoresTheUnlock) {
  // Unlock is left out on purpose: the locks are still 0, and with CurrentLevel at 2 it is the
  // magnet's turn to be taught, not the shuffle's.
  Prefs::SetInt("CurrentLevel", 2);
  Build();
  PlaceFrames(R"([{"position":[0,0],"layers":[["apple","apple","pear"]]}])");
  session.Advance(0.6f);
  // Opens the reveal panel for the booster that is due. From here the order is claim, closing,
  // flight to the button, focus on the button, and at last the player's free press.
  pm()->CheckPowerUpLock();
  ASSERT_TRUE(BoosterHud::revealPanel);
  EXPECT_TRUE(BoosterHud::revealPanel->gameObject().activeSelf());
  EXPECT_TRUE(pm()->shuffle().view.unlockObject->activeSelf());  // not its level: stays locked
  BoosterHud::revealPanel->claimButton->Click();
  // The closing (0.2 s), then the flight (0.5 s): the picture ends on the magnet's button.
  session.Advance(0.75f);
  auto* picture = BoosterHud::revealPanel->itemImg->GetComponent<RectTransform>();
  // Both places are taken in screen space, because the picture and the button sit under different
  // parents; 3 units of slack allow for the last step of the flight.
  Vector2 at = picture->ScreenPosition();
  Vector2 button = pm()->magnet().view.button->GetComponent<RectTransform>()->ScreenPosition();
  EXPECT_LT(Vector2::Distance(at, button), 3.f)
      << at.x << "," << at.y << " vs " << button.x << "," << button.y;
  session.Advance(0.75f);
  EXPECT_FALSE(BoosterHud::revealPanel->gameObject().activeSelf());
  EXPECT_TRUE(pm()->magnet().view.button->gameObject().activeSelf());
  EXPECT_TRUE(pm()->magnet().view.button->GetComponent<ObjectFocus>()->isFocused());
  // Input stays held while the button is in focus, so the lesson waits for its own press. The test
  // calls Press directly and needs no finger on the button.
  EXPECT_TRUE(InputLock::Held());
  pm()->Press(BoosterKind::Magnet, true);
  // The press stores the unlock. The count is still the 1 from the first start although the magnet
  // runs: the lesson's use is free.
  EXPECT_EQ(Prefs::GetInt("magnetLock"), 1);
  EXPECT_EQ(Prefs::GetInt("MagnetPowerUp"), 1);
  EXPECT_TRUE(pm()->magnet().running);
  EXPECT_FALSE(pm()->magnet().view.button->GetComponent<ObjectFocus>()->isFocused());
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
  pm()->Press(BoosterKind::Magnet, true);
  session.Advance(0.6f);
  ASSERT_TRUE(PanelShown());
  Text* balance = panel()->gameCoin.get();
  ASSERT_TRUE(balance);
  EXPECT_EQ(balance->text, "500");
  Transform* pill = balance->transform().parent();
  ASSERT_TRUE(pill);
  // The pill's children are told apart by what they are: the coin is an Image named "Coin", the
  // label is a Text other than the balance. Either stays null if it is missing, which the
  // assertions below report.
  Image* coin = nullptr;
  Text* label = nullptr;
  for (Transform* c : pill->children()) {
    if (auto* img = c->gameObject().GetComponent<Image>(); img && c->gameObject().name == "Coin") coin = img;
    if (auto* t = c->gameObject().GetComponent<Text>(); t && t != balance) label = t;
  }
  ASSERT_TRUE(coin) << "a coin beside the number";
  ASSERT_TRUE(label) << "a label naming the number";
  EXPECT_EQ(label->text, LocalizationManager::TextOr("coins", "Coins"));
  // The three boxes share the screen's space, so they can be compared directly. The 1 added below
  // forgives rounding where two neighbours touch.
  Rect l = RenderSystem::ScreenBox(*label->rectTransform()),
       c = RenderSystem::ScreenBox(*coin->rectTransform()),
       b = RenderSystem::ScreenBox(*balance->rectTransform());
  EXPECT_LE(l.x + l.width, c.x + 1) << "the label stands left of the coin";
  EXPECT_LE(c.x + c.width, b.x + 1) << "the coin stands left of the number";
  // One line means that the centres differ by less than half the coin's height: with a coin 40
  // high, 19 apart passes and 20 does not.
  EXPECT_LT(std::fabs((c.y + c.height / 2) - (b.y + b.height / 2)), c.height / 2) << "on one line";
}

TEST_F(BoosterTest, BuyingAMagnetForCoinsUsesItAtOnce) {
  Unlock();
  Prefs::SetInt("MagnetPowerUp", 0);
  Build();
  PlaceFrames(R"([{"position":[0,0],"layers":[["apple","apple","pear"]]}])");
  session.Advance(0.6f);
  // With a count of 0 the press does not fire the magnet: it opens the purchase panel and holds
  // the input.
  pm()->Press(BoosterKind::Magnet, true);
  session.Advance(0.6f);
  ASSERT_TRUE(PanelShown());
  EXPECT_TRUE(InputLock::Held());
  EXPECT_EQ(panel()->powerupPurchasePrice, PowerupPurchasePanel::DefaultPrice("Magnet"));
  // No balance is set in this test, so the wallet is read first and the purchase is checked as a
  // difference; the starting balance has to cover the price.
  int before = Prefs::GetInt("Ingamecurrency");
  panel()->purchaseByCoinBtn->Click();
  session.Advance(0.5f);
  EXPECT_EQ(Prefs::GetInt("Ingamecurrency"), before - panel()->powerupPurchasePrice);
  int bought = IndexOf("Magnet_Booster_Purchased"), used = IndexOf("Magnet_Booster_Used");
  ASSERT_GE(bought, 0);
  EXPECT_EQ(session.events[bought].second["PurchasedBy"], "Coin");
  // The purchase is logged before the use. A missing use would be -1 and fail here as well,
  // because bought is at least 0.
  EXPECT_GT(used, bought);
  // The bought magnet is used by the same click, so the count ends at 0 and the magnet is running.
  EXPECT_EQ(Prefs::GetInt("MagnetPowerUp"), 0);
  EXPECT_TRUE(pm()->magnet().running);
  EXPECT_FALSE(PanelShown());
}

TEST_F(BoosterTest, ClosingThePanelWithoutBuyingLeavesItClosedAndInputFree) {
  Unlock();
  Prefs::SetInt("MagnetPowerUp", 0);
  Build();
  PlaceFrames(R"([{"position":[0,0],"layers":[["apple","apple","pear"]]}])");
  session.Advance(0.6f);
  pm()->Press(BoosterKind::Magnet, true);
  session.Advance(0.6f);
  panel()->closeBtn->Click();
  session.Advance(0.6f);
  EXPECT_FALSE(PanelShown());
  // Closing has to give the input back, or the board would stay dead after a purchase that was
  // turned down. The magnet that opened the panel must not fire either.
  EXPECT_FALSE(InputLock::Held());
  EXPECT_FALSE(pm()->magnet().running);
}

TEST_F(BoosterTest, TooFewCoinsReopensThePanelAndKeepsTheContinuation) {
  Unlock();
  Prefs::SetInt("MagnetPowerUp", 0);
  Prefs::SetInt("Addcurrencyfirsttime", 1);
  // Ten coins do not cover the magnet's price, so the click cannot buy it.
  Prefs::SetInt("Ingamecurrency", 10);
  Build();
  PlaceFrames(R"([{"position":[0,0],"layers":[["apple","apple","pear"]]}])");
  session.Advance(0.6f);
  pm()->Press(BoosterKind::Magnet, true);
  session.Advance(0.6f);
  panel()->purchaseByCoinBtn->Click();
  session.Advance(1);
  // What counts is the state a second later: the panel is up with a button that can be pressed
  // again, the ten coins are untouched, and the input is still held because the panel is open.
  EXPECT_TRUE(PanelShown());
  EXPECT_TRUE(panel()->purchaseByCoinBtn->interactable);
  EXPECT_EQ(Prefs::GetInt("Ingamecurrency"), 10);
  EXPECT_EQ(Prefs::GetInt("MagnetPowerUp"), 0);
  EXPECT_FALSE(pm()->magnet().running);
  EXPECT_TRUE(InputLock::Held());
}

TEST_F(BoosterTest, AVideoThatIsNotRewardedTurnsTheOffersBackOn) {
  Unlock();
  Prefs::SetInt("ShufflePowerUp", 0);
  Build();
  PlaceFrames(R"([{"position":[0,0],"layers":[["apple","apple","pear"]]}])");
  session.Advance(0.6f);
  pm()->Press(BoosterKind::Shuffle, true);
  session.Advance(0.6f);
  // The harness answers the video within the click, so the outcome can be checked without
  // advancing the session.
  session.rewardedVideoGranted = false;
  panel()->purchaseByAdsBtn->Click();
  EXPECT_EQ(session.videoPlacements.back(), "Shuffle_Booster_Purchased");
  // A button left switched off here would keep the player from trying again; the second click
  // below depends on it.
  EXPECT_TRUE(panel()->purchaseByAdsBtn->interactable);
  EXPECT_EQ(Prefs::GetInt("ShufflePowerUp"), 0);
  session.rewardedVideoGranted = true;
  panel()->purchaseByAdsBtn->Click();
  session.Advance(0.5f);
  // The purchase event names how the booster was paid for: "WatchAd" here, "Coin" for coins.
  EXPECT_EQ(session.events[IndexOf("Shuffle_Booster_Purchased")].second["PurchasedBy"], "WatchAd");
  EXPECT_TRUE(pm()->shuffle().running);
}

TEST_F(BoosterTest, FreezeStopsTheTimerAndCountsDownFromTen) {
  Unlock();
  Build();
  PlaceFrames(R"([{"position":[0,0],"layers":[["apple","pear","kiwi"]]}])");
  session.Advance(0.6f);
  GameManager::Current()->startTimer = true;
  pm()->Press(BoosterKind::TimeFreeze, true);
  // Read right after the press. The clock has to hold from this moment on, during the trail's
  // flight too, not just from the start of the countdown.
  float t0 = GameManager::Current()->clock->currentTime;
  EXPECT_FALSE(pm()->freeze().counting);  // the trail is still flying
  session.Advance(0.75f);
  ASSERT_TRUE(pm()->freeze().counting);
  EXPECT_EQ(pm()->freeze().counterTimeLeft->text, "10");
  // The overlay is still more than 98 % full: the countdown has barely begun when the trail
  // arrives.
  EXPECT_GT(pm()->freeze().counterOverlay->GetComponent<Image>()->fillAmount, 0.98f);
  session.Advance(5);
  // 5.75 s after the press the clock shows exactly t0, and the ten seconds have come down to "5".
  EXPECT_FLOAT_EQ(GameManager::Current()->clock->currentTime, t0);
  EXPECT_EQ(pm()->freeze().counterTimeLeft->text, "5");
  session.Advance(5.5f);
  EXPECT_FALSE(pm()->freeze().running);
  EXPECT_FALSE(pm()->freeze().counterOverlay->activeSelf());
  EXPECT_TRUE(pm()->freeze().view.button->interactable);
  // The countdown was seen running 10.5 s ago and lasts ten seconds, so the clock has had about
  // half a second to run again and must be below t0.
  EXPECT_LT(GameManager::Current()->clock->currentTime, t0);
}

TEST_F(BoosterTest, MeterChargesInFiveStepsEmptiesAtFourFifthsAndARefusedPressCostsNothing) {
  Unlock();
  Build();
  PlaceFrames(R"([{"position":[0,0],"layers":[["apple","pear","kiwi"]]}])");
  session.Advance(0.6f);
  // A charge takes five steps, so a step is a fifth of the bar: four of them give 4 x 0.2 = 0.8,
  // which is not yet a charge.
  for (int i = 0; i < 4; ++i) {
    pm()->MagicPowerupSliderFill();
    session.Advance(0.6f);
  }
  EXPECT_NEAR(pm()->magic().Fill(), 0.8f, 1e-5);
  // The restart empties a meter that is short of its charge. Once the meter is charged the same
  // call leaves the charge alone, as the second restart below shows.
  pm()->MagicSliderRestart();
  EXPECT_EQ(pm()->magic().Fill(), 0.f);
  for (int i = 0; i < 6; ++i) {
    pm()->MagicPowerupSliderFill();
    session.Advance(0.6f);
  }
  EXPECT_EQ(pm()->magic().Fill(), 1.f);  // the sixth step adds nothing
  EXPECT_TRUE(pm()->magic().charged);
  pm()->MagicSliderRestart();
  EXPECT_TRUE(pm()->magic().charged);
  // Refused presses (a shuffle runs; the wand already fires) cost nothing: the charge stays and the
  // next charge is no longer.
  pm()->shuffle().running = true;
  pm()->Press(BoosterKind::Magic, true);
  EXPECT_FALSE(pm()->magic().running);
  EXPECT_TRUE(pm()->magic().charged);
  // sliderFillCount is the number of steps a charge takes. It grows when the wand fires, so a
  // refused press that raised it would make the player pay for nothing.
  EXPECT_EQ(pm()->magic().sliderFillCount, 5);
  pm()->shuffle().running = false;
  // Now the wand itself is marked as running, with the shuffle out of the way, so this refusal
  // comes from the wand alone.
  pm()->magic().running = true;
  pm()->Press(BoosterKind::Magic, true);
  EXPECT_EQ(pm()->magic().sliderFillCount, 5);
  pm()->magic().running = false;
}

TEST_F(BoosterTest, AWandPressOnABoardOfOneKindIsRefusedAndKeepsTheCharge) {
  Unlock();
  Build();
  PlaceFrames(R"([{"position":[0,0],"layers":[["apple","apple",null],["apple",null,null]]}])");
  session.Advance(0.6f);
  // The bar and the charged flag are separate state. Both are set by hand to reach a charged wand
  // without five steps.
  pm()->magic().SetFill(1);
  pm()->magic().charged = true;
  pm()->Press(BoosterKind::Magic, true);
  EXPECT_FALSE(pm()->magic().running) << "nothing to repaint";
  EXPECT_TRUE(pm()->magic().charged) << "the charge is kept";
  EXPECT_EQ(pm()->magic().Fill(), 1.f);
  EXPECT_EQ(pm()->magic().sliderFillCount, 5);
  EXPECT_TRUE(pm()->magic().view.button->interactable) << "it can be pressed again";
  // The refusal must come before the input is locked, or the board would stay blocked with no wand
  // running to release it.
  EXPECT_FALSE(InputLock::Held());
}

TEST_F(BoosterTest, WandRepaintsOtherKindsIntoTheFrontKindAndMatches) {
  Unlock();
  Build();
  // Twelve goods: six apples, three pears and three kiwis. Apple is the kind kept, and the six
  // others are the ones tempIRef has to hold.
  PlaceFrames(R"([{"position":[-1.6,1.5],"layers":[["apple","apple","pear"]]},
                  {"position":[1.6,1.5],"layers":[["apple","pear","kiwi"]]},
                  {"position":[-1.6,-1.5],"layers":[["kiwi","pear","kiwi"]]},
                  {"position":[1.6,-1.5],"layers":[["apple","apple","apple"]]}])");
  session.Advance(0.6f);
  pm()->magic().SetFill(1);
  pm()->magic().charged = true;
  pm()->Press(BoosterKind::Magic, true);
  EXPECT_TRUE(pm()->magic().running);
  EXPECT_EQ(pm()->magic().m_itemName, "apple");
  ASSERT_EQ(pm()->magic().tempIRef.size(), 6u);
  // Five steps for the first charge, plus three, makes eight for the next.
  EXPECT_EQ(pm()->magic().sliderFillCount, 8) << "a wand that fires makes the next charge three steps longer";
  session.Advance(3);
  EXPECT_FALSE(pm()->magic().running);
  // Every pear and kiwi became an apple; whole rows of apples matched away.
  for (auto& r : GameManager::Current()->GoodsItemsObject)
    if (r) EXPECT_EQ(r->IdentityName(), "apple");
  // Fewer than the twelve placed are left, so repainted rows were matched away as well and not
  // merely recoloured.
  EXPECT_LT(session.LiveItemCount(), 12);
}

TEST_F(BoosterTest, ABoardThatStaysFullEndsAsANoMoveFailureAfterTenQuietShuffles) {
  Unlock();
  Build();
  // Six slots and six different kinds, one of each: no deal can put three alike together or open a
  // slot, so shuffling again cannot help and has to come to an end.
  PlaceFrames(R"([{"position":[-1.6,0],"layers":[["apple","pear","kiwi"]]},
                  {"position":[1.6,0],"layers":[["lemon","corn","banana"]]}])");
  session.Advance(0.6f);
  pm()->Press(BoosterKind::Shuffle, true);
  EXPECT_TRUE(pm()->shuffle().running);
  EXPECT_EQ(pm()->shuffle().lastShuffle.K, 1);
  // The 40 s are a limit, not a wait: the session stops as soon as the shuffle is over, and a
  // shuffle that repeats without end fails here.
  ASSERT_TRUE(session.AdvanceUntil([&] { return !pm()->shuffle().running; }, 40));
  EXPECT_EQ(GameManager::Current()->result->Outcome(), "shuffle");
  // No goods are lost on the way to the failure, and the input stays held because the level has
  // been decided.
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
  // The one freeze from the first start is used up, so its badge already shows "+".
  EXPECT_EQ(a["state"]["FreezePowerUp"], 0);
  EXPECT_EQ(a["state"]["badges"]["freeze"], "+");
  // Why a press now would be refused: the freeze runs, the wand is not charged, the rest would fire.
  EXPECT_EQ(a["state"]["refusals"],
            (Json{{"magnet", ""}, {"shuffle", ""}, {"freeze", "busy"}, {"magic", "notCharged"}}));
  // Two commands that must be answered with "ok" false: a booster name that does not exist, and a
  // purchase while no panel is open.
  EXPECT_FALSE(Handle({{"cmd", "booster"}, {"name", "rocket"}})["ok"].get<bool>());
  EXPECT_FALSE(Handle({{"cmd", "purchase"}, {"by", "coin"}})["ok"].get<bool>());
  // With no magnets left the same command opens the purchase panel instead of firing. The running
  // freeze does not stand in its way.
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
  // The strings have to be loaded before the first Build, because the toasts' texts are checked
  // straight after it.
  ASSERT_TRUE(LocalizationManager::CreateGameLocalization());  // the game's strings table
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    // The language is chosen before Build, so the second round builds the bar again to get the
    // German texts.
    Prefs::SetString(LocalizationManager::kSelectedLanguageKey, c.language);
    Build();
    auto text = [](CanvasGroup* toast) {
      sw::Text* t = toast ? toast->gameObject().GetComponentInChildren<sw::Text>(true) : nullptr;
      return t ? t->text : std::string("<no toast>");
    };
    // The level comes from the booster itself, so a change of unlockLevel does not break the test.
    // The wand's text names no level.
    EXPECT_EQ(text(pm()->magnet().view.lockMsg.get()), c.magnet + std::to_string(pm()->magnet().unlockLevel));
    EXPECT_EQ(text(pm()->magic().view.lockMsg.get()), c.magic);
  }
}

// Each booster says why a press now would not fire it, and a refused press neither fires nor costs a
// use; a press it does not refuse fires.
TEST_F(BoosterTest, EachBoosterSaysWhyAPressIsRefusedAndARefusedPressCostsNothing) {
  // One row per situation. An empty alreadyRunning means that no booster runs, board false leaves
  // the board without goods, and charged fills the wand's meter.
  struct Case {
    const char* name;
    BoosterKind pressed;
    std::optional<BoosterKind> alreadyRunning;
    bool board, magicUnlocked, charged;
    BoosterRefusal expected;
  };
  // The rows keep the causes apart: the locked wand is charged, so Locked cannot be confused with
  // NotCharged, and the wand that meets a shuffle is both unlocked and charged, so Busy is the one
  // reason left.
  const Case cases[] = {
      {"magnet during a shuffle", BoosterKind::Magnet, BoosterKind::Shuffle, true, true, false,
       BoosterRefusal::Busy},
      {"shuffle during the magnet", BoosterKind::Shuffle, BoosterKind::Magnet, true, true, false,
       BoosterRefusal::Busy},
      {"freeze during the wand", BoosterKind::TimeFreeze, BoosterKind::Magic, true, true, false,
       BoosterRefusal::Busy},
      {"freeze during a freeze", BoosterKind::TimeFreeze, BoosterKind::TimeFreeze, true, true, false,
       BoosterRefusal::Busy},
      {"magnet during a freeze", BoosterKind::Magnet, BoosterKind::TimeFreeze, true, true, false,
       BoosterRefusal::None},
      {"shuffle on an empty board", BoosterKind::Shuffle, {}, false, true, false, BoosterRefusal::EmptyBoard},
      {"wand while locked", BoosterKind::Magic, {}, true, false, true, BoosterRefusal::Locked},
      {"wand before its charge", BoosterKind::Magic, {}, true, true, false, BoosterRefusal::NotCharged},
      {"wand during a shuffle", BoosterKind::Magic, BoosterKind::Shuffle, true, true, true,
       BoosterRefusal::Busy},
      {"charged wand", BoosterKind::Magic, {}, true, true, true, BoosterRefusal::None},
      {"magnet on a still board", BoosterKind::Magnet, {}, true, true, false, BoosterRefusal::None},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows after the first get a fresh fixture by hand, so no running flag or spent count carries
    // over. The first row uses the SetUp the test began with, and the last one is left to the
    // regular TearDown.
    if (!first) {
      TearDown();
      SetUp();
    }
    first = false;
    Unlock();
    // Written after Unlock, which has just set this key to 1.
    Prefs::SetInt("magicLock", c.magicUnlocked ? 1 : 0);
    // Two of each: a press that fires goes from 2 to 1, and no count is 0, which would open the
    // purchase panel instead.
    for (const char* k : {"MagnetPowerUp", "ShufflePowerUp", "FreezePowerUp"}) Prefs::SetInt(k, 2);
    Build();
    if (c.board)
      PlaceFrames(R"([{"position":[-1.6,0],"layers":[["apple","apple","pear"]]},
                      {"position":[1.6,0],"layers":[["apple","pear","kiwi"]]}])");
    session.Advance(0.6f);
    Booster* pressed = pm()->Get(c.pressed);
    ASSERT_NE(pressed, nullptr);
    if (c.charged) {
      pm()->magic().SetFill(1);
      pm()->magic().charged = true;
    }
    // An empty optional equals no kind, so this is true just for the freeze during a freeze.
    bool wasRunning = c.alreadyRunning == c.pressed;
    if (c.alreadyRunning) pm()->Get(*c.alreadyRunning)->running = true;
    // The reason is asked before the press, while the board is still in the state the row
    // describes; a press that fires would change the answer.
    EXPECT_EQ(pressed->WhyNot(), c.expected) << RefusalName(pressed->WhyNot());
    int count = pressed->Count();
    pm()->Press(c.pressed, true);
    bool fired = c.expected == BoosterRefusal::None;
    // A booster that was already running still runs after its refusal, so Running would say
    // nothing about the press; that row is judged by its count.
    if (!wasRunning) EXPECT_EQ(pressed->Running(), fired);
    // Boosters without a count, such as the wand with its charge, have no number to compare.
    if (pressed->Counted()) EXPECT_EQ(pressed->Count(), fired ? count - 1 : count);
  }
}

// A booster changes the board outside the board model's moves: the board's model is out of step
// from its start, and the next landing makes it again from the board as it then stands.
TEST_F(BoosterTest, ABoosterTakesTheBoardModelOutOfStepUntilTheNextLanding) {
  struct Case {
    const char* name;
    BoosterKind kind;
  } cases[] = {{"magnet", BoosterKind::Magnet}, {"shuffle", BoosterKind::Shuffle}};
  for (const auto& c : cases) {
    // A new session for each booster, so the model and the goods of the magnet's round do not
    // reach the shuffle's.
    session.End();
    session.Begin();
    Unlock();
    Build();
    // One use each makes sure that the press below fires and does not open the purchase panel.
    Prefs::SetInt("MagnetPowerUp", 1);
    Prefs::SetInt("ShufflePowerUp", 1);
    // Nine goods, three of each kind, with room to move: the front rows have a free slot each and
    // frame 2 is empty.
    PlaceFrames(R"([{"position":[-1.6,0],"layers":[["apple","pear",null],["kiwi","kiwi","apple"]]},
                    {"position":[1.6,0],"layers":[["pear","kiwi",null],["apple","pear",null]]},
                    {"position":[0,2],"layers":[[null,null,null]]}])");
    session.Advance(0.6f);
    ASSERT_TRUE(session.LiveModel()) << c.name;
    // The apple goes to the free slot beside a pear and a kiwi. No match follows, so it can be
    // looked up in the model where it landed.
    ASSERT_TRUE(session.Drag(0, 0, 1, 2).moved) << c.name;
    ASSERT_TRUE(session.LiveModel()) << c.name << ": a landing keeps it in step";
    EXPECT_EQ(session.LiveModel()->KindAt(1, 2), 1) << c.name << ": the apple, the first kind named";
    pm()->Press(c.kind, true);
    session.Advance(3.f);
    // The booster has had 3 s and the model is still gone: the end of a booster does not bring it
    // back, the next landing does.
    EXPECT_EQ(session.LiveModel(), nullptr) << c.name;
    // Any front item into a free slot of another frame (a shuffle deals at random): the model is
    // made again and takes the move.
    auto shown = [&](int f, int k) {
      // An item whose match is still showing counts as gone, as it does in the model.
      auto* ir = session.FrontItem(f, k);
      return ir && !ir->matched;
    };
    // -1 means nothing found yet. The four loops share the test on "to", so the first legal move
    // ends them together; the target must be in another frame, show no item and be marked empty.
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
        // Kind 0 stands for an empty slot, so the model and the board must agree slot by slot on
        // where a front item is.
        EXPECT_EQ(shown(f, k), model->KindAt(f, k) != 0) << c.name << " frame " << f << " column " << k;
      }
    ASSERT_TRUE(GameManager::Current()) << c.name;
    // Counts the waiting rows too, not just the front, and leaves out goods that are gone or
    // already matched; the model's Live has to give the same number.
    for (auto& r : GameManager::Current()->GoodsItemsObject) onBoard += r && !r->matched;
    EXPECT_EQ(model->Live(), onBoard) << c.name;
  }
}
