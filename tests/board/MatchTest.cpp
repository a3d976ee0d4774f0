// The match check, what a match sets off, layer advance, frame removal and the win test.
#include "support/BoardHarness.h"

#include "board/ItemBucket.h"
#include "boosters/PowerUpManager.h"
#include "platform/Animator.h"
#include "progression/LevelManager.h"
#include "progression/OnBording.h"

using namespace sw;

// The three apples are spelled in different case and still match. Nine items are placed, so three
// cleared leave six and the counter reads 3 / 9.
TEST_F(BoardTest, MatchClearsTheRowAndTheNextLayerComesForwardAtOnce) {
  PlaceFrames(R"([{"position":[-1.6,0],"layers":[["apple","APPLE",null],["pear","kiwi","lemon"]]},
                  {"position":[1.6,0],"layers":[["Apple","corn",null],["corn","corn",null]]}])");
  // Taken from the second row while it still waits. The pointer stays valid because the pear is
  // not part of the match; it is the same object that later fills the front slot.
  ItemReferance* pear = F(0)->frameItemList->itemStack[1].item[0].get();
  // Read before the match, as the height from which the row's drop by kBackRowRise is measured.
  float waitingY = pear->transform().position().y;
  session.Advance(0.6f);  // the level controller counts the items half a second after placement
  // The arguments are source frame and column, then target frame and column. The checks that
  // follow run without advancing time, so they see what the match did on the spot.
  ASSERT_TRUE(session.Drag(1, 0, 0, 2).moved);
  // At the match: the next row holds the slots at once (the third column stays free), vibration,
  // coins, the magic meter.
  EXPECT_EQ(Kind(0, 0), "pear");
  EXPECT_TRUE(pear->TouchOn());
  EXPECT_EQ(F(0)->frameItemList->itemStackLayerIndex, 1);
  EXPECT_EQ(session.vibrations.back(), 75);
  EXPECT_EQ(GameManager::Current()->combo->comboCount, 1);
  EXPECT_EQ(GameManager::Current()->coins->Earned(), 1);
  EXPECT_EQ(PowerUpManager::Current()->magic().trailsRequested, 1);
  // After the 0.05 s-per-item slide, the next row sits in the slots.
  session.Advance(0.6f);
  EXPECT_EQ(Kind(0, 0), "pear");
  EXPECT_EQ(Kind(0, 2), "lemon");
  EXPECT_NEAR(pear->transform().position().y, waitingY - BoardTheme::kBackRowRise, 1e-3);
  // It came forward at the front row's size.
  EXPECT_NEAR(pear->transform().localScale().x, 1, 1e-3);
  EXPECT_TRUE(pear->TouchOn());
  // Still 1 after the slide: the layer index moved once, at the match, and the end of the
  // animation does not move it again.
  EXPECT_EQ(F(0)->frameItemList->itemStackLayerIndex, 1);
  EXPECT_EQ(session.LiveItemCount(), 6);
  EXPECT_EQ(GameManager::Current()->coutText->text, "3 / 9");
}

TEST_F(BoardTest, EachMatchedItemPlaysItsHitStateBeforeItShrinksAway) {
  PlaceFrames(R"([{"position":[-1.6,0],"layers":[["apple","apple",null]]},
                  {"position":[1.6,0],"layers":[["apple","corn",null]]}])");
  session.Advance(0.6f);
  // The references are collected before the drag because the slots let go of matched items at
  // once. A Ref turns false when its object is destroyed, which the last check relies on. The
  // third one is the apple about to be dragged.
  Ref<ItemReferance> matched[] = {session.FrontItem(0, 0), session.FrontItem(0, 1), session.FrontItem(1, 0)};
  ASSERT_TRUE(session.Drag(1, 0, 0, 2).moved);
  // Just two steps, long enough for the hit state to start and too short for the items to be gone.
  session.Step(2);
  for (auto& r : matched) {
    ASSERT_TRUE(r) << "destroyed before its hit showed";
    auto* anim = r->GetComponent<Animator>();
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->GetCurrentStateName(), "hit");
    EXPECT_LT(r->spriteRenderer->color.g, 0.95f) << "the hit flash shows";
  }
  // The corn shared a frame with the dragged apple but took no part in the match, so it serves as
  // the control.
  ItemReferance* corn = session.FrontItem(1, 1);
  ASSERT_NE(corn, nullptr);
  EXPECT_NE(corn->GetComponent<Animator>()->GetCurrentStateName(), "hit") << "only matched items are hit";
  session.Advance(0.5f);
  for (auto& r : matched) EXPECT_FALSE(r);
}

// Nothing is dropped on frame 0 here. Taking its only front item empties the row, the three eggs
// move up, and that alone has to trigger the match check.
TEST_F(BoardTest, DraggingTheFrontRowAwayBringsTheNextForwardAndAMatchedRowClearsAtOnce) {
  PlaceFrames(R"([{"position":[-1.6,0],"layers":[["apple",null,null],["egg","egg","egg"]]},
                  {"position":[1.6,0],"layers":[[null,null,null]]}])");
  Ref<ItemReferance> egg = F(0)->frameItemList->itemStack[1].item[1].get();
  ASSERT_TRUE(session.Drag(0, 0, 1, 0).moved);
  // By the landing the row has come forward and matched: its slots take the next drop.
  EXPECT_EQ(GameManager::Current()->combo->comboCount, 1);
  EXPECT_EQ(GameManager::Current()->coins->Earned(), 1);
  // The slots are free although the egg objects still exist for their shrink animation: a slot
  // being empty and its old item being destroyed are separate moments.
  for (int c = 0; c < 3; ++c) EXPECT_TRUE(S(0, c)->isSlotEmpty) << c;
  ASSERT_TRUE(egg);
  EXPECT_FALSE(egg->TouchOn());  // shrinking away: it cannot be picked up
  session.Advance(0.5f);
  EXPECT_FALSE(egg);
  EXPECT_EQ(Kind(0, 1), "-");
}

// The frame is not marked isFrameDistroy, so losing its last layer must not remove it: all three
// frames stay registered and its slots can take new items.
TEST_F(BoardTest, FrameWithNothingBehindStaysWithFreeSlotsAfterItsMatch) {
  PlaceFrames(R"([{"position":[-1.6,0],"layers":[["apple","apple",null]]},
                  {"position":[1.6,0],"layers":[["apple","pear","pear"]]},{"position":[0,2],"layers":[["pear",null,null]]}])");
  ASSERT_TRUE(session.Drag(1, 0, 0, 2).moved);
  session.Advance(0.5f);
  ASSERT_NE(F(0), nullptr);
  for (int c = 0; c < 3; ++c) EXPECT_TRUE(S(0, c)->isSlotEmpty);
  EXPECT_EQ(DragAndDropObject::Current()->FrameList.size(), 3u);
}

// The coins are half the combo count, rounded up: counts 1, 2, 3 and 4 give 1, 1, 2 and 2.
TEST_F(BoardTest, ComboCountsGiveCoinsHalfRoundedUp) {
  // Four matches in a row within the combo window: 1, 1, 2, 2 coins.
  PlaceFrames(R"([{"position":[-1.6,0],"layers":[["apple","apple",null]]},
                  {"position":[1.6,0],"layers":[["pear","pear",null]]},
                  {"position":[-1.6,2],"layers":[["kiwi","kiwi",null]]},
                  {"position":[1.6,2],"layers":[["egg","egg",null]]},
                  {"position":[0,-2],"layers":[["apple","pear","kiwi"],["egg",null,null]]}])");
  // Earned() is a running total, so each entry is the total after a match less the total before
  // it, kept in prev.
  std::vector<int> coins;
  int prev = 0;
  ASSERT_TRUE(session.Drag(4, 0, 0, 2).moved);
  coins.push_back(GameManager::Current()->coins->Earned() - prev),
      prev = GameManager::Current()->coins->Earned();
  ASSERT_TRUE(session.Drag(4, 1, 1, 2).moved);
  coins.push_back(GameManager::Current()->coins->Earned() - prev),
      prev = GameManager::Current()->coins->Earned();
  ASSERT_TRUE(session.Drag(4, 2, 2, 2).moved);
  coins.push_back(GameManager::Current()->coins->Earned() - prev),
      prev = GameManager::Current()->coins->Earned();
  // Taking the kiwi emptied the front row of frame 4, so the egg behind it comes forward. The
  // pause lets it settle before it is dragged from the same slot 0, and is short enough to keep
  // the combo going.
  session.Advance(0.3f);
  ASSERT_TRUE(session.Drag(4, 0, 3, 2).moved);
  coins.push_back(GameManager::Current()->coins->Earned() - prev);
  EXPECT_EQ(coins, (std::vector<int>{1, 1, 2, 2}));
}

TEST_F(BoardTest, DestroyableFrameEmptiedByAMatchLeavesTheRegistryAndGoesFramesAboveFall) {
  PlaceFrames(R"([{"name":"low","position":[0,-1],"isFrameDistroy":true,"layers":[["apple","apple",null]]},
                  {"name":"high","position":[0,0.2],"isFrameDistroy":true,"layers":[["pear","pear","pear"],["kiwi","kiwi","kiwi"]]},
                  {"position":[1.6,3],"layers":[["apple",null,null]]}])",
              R"("floor":{"y":-3},)");
  session.Advance(1.5f);  // both fall onto the floor and each other
  // The resting height after the first fall is the baseline; the later check wants a further drop
  // of more than 0.5 from here.
  float highRest = F(1)->transform().position().y;
  EXPECT_LT(highRest, 0.2f);
  ASSERT_TRUE(session.Drag(2, 0, 0, 2).moved);
  // Three frames of three slots make nine, so six are left once the matched frame's slots are
  // gone. Both registries shrink before the frame object itself is destroyed, so nothing can be
  // dropped on it in between.
  EXPECT_EQ(DragAndDropObject::Current()->DropTarget.size(), 6u);  // its slots left at the match
  EXPECT_EQ(DragAndDropObject::Current()->FrameList.size(), 2u);
  ASSERT_NE(F(0), nullptr);
  session.Advance(0.3f);
  EXPECT_EQ(F(0), nullptr);  // destroyed 0.2 s later
  session.Advance(1.5f);
  ASSERT_NE(F(1), nullptr);
  EXPECT_LT(F(1)->transform().position().y, highRest - 0.5f);  // fell into the gap
  // The stack rides along with its falling frame.
  EXPECT_NEAR(F(1)->frameItemList->transform().position().y, F(1)->transform().position().y, 0.05f);
}

// The counts go from 2 and 1 to 1 and 1, then 0 and 1, then 0 and 0. The second frame waits until
// the first is open, even though its own count would have run out with the first match.
TEST_F(BoardTest, EachMatchCountsDownOnlyTheFirstChainLockedFrame) {
  PlaceFrames(R"([{"position":[-1.6,2],"isFrameBlocked":true,"lockedCount":2,"layers":[["corn",null,null]]},
                  {"position":[1.6,2],"isFrameBlocked":true,"lockedCount":1,"layers":[["corn",null,null]]},
                  {"position":[-1.6,0],"layers":[["apple","apple",null],["pear","pear",null],["kiwi","kiwi",null]]},
                  {"position":[1.6,0],"layers":[["apple","pear","kiwi"]]}])");
  ASSERT_TRUE(session.Drag(3, 0, 2, 2).moved);
  session.Advance(0.7f);
  EXPECT_EQ(F(0)->lockedCount, 1);
  EXPECT_EQ(F(1)->lockedCount, 1);
  ASSERT_TRUE(session.Drag(3, 1, 2, 2).moved);
  session.Advance(0.7f);
  EXPECT_FALSE(F(0)->isFrameBlocked);
  EXPECT_TRUE(F(1)->isFrameBlocked);
  // Opening the frame also has to release the items inside, which carry a lock of their own.
  EXPECT_FALSE(session.FrontItem(0, 0)->dragAndDrop->isLocked);
  ASSERT_TRUE(session.Drag(3, 2, 2, 2).moved);
  session.Advance(0.7f);
  EXPECT_FALSE(F(1)->isFrameBlocked);
  EXPECT_TRUE(S(1, 1)->isSlotEmpty);
}

TEST_F(BoardTest, TwoQuickMatchesStillOpenAChainLockWhoseCountRunsOut) {
  PlaceFrames(R"([{"position":[0,2],"isFrameBlocked":true,"lockedCount":1,"layers":[["corn",null,null]]},
                  {"position":[-1.6,0],"layers":[["apple","apple","apple"]]},
                  {"position":[1.6,0],"layers":[["pear","pear","pear"]]}])");
  // The rows are complete from the start, so the check is called directly, twice with no time in
  // between. The second match arrives while the first one's unlock is still pending; the count
  // must stop at 0 and the frame must open all the same.
  F(1)->CheckForMatch();
  F(2)->CheckForMatch();
  session.Advance(0.7f);
  EXPECT_FALSE(F(0)->isFrameBlocked);
  EXPECT_EQ(F(0)->lockedCount, 0);
}

TEST_F(BoardTest, LastMatchLocksInputAtOnceAndWinsWithThePanelAfterwards) {
  PlaceFrames(
      R"([{"position":[-1.6,0],"layers":[["apple","apple",null]]},{"position":[1.6,0],"layers":[["apple",null,null]]}])");
  // The fail dialog is put up on purpose, to show that the winning match takes it down.
  GameManager::Current()->result->levelFailedMain->SetActive(true);
  ASSERT_TRUE(session.Drag(1, 0, 0, 2).moved);
  // Checked before any time passes: input and power-ups are blocked from the match on, not from
  // when the panel shows.
  EXPECT_TRUE(InputLock::Held());
  EXPECT_FALSE(GameManager::Current()->result->levelFailedMain->activeSelf());
  EXPECT_TRUE(PowerUpManager::Current()->isPowerUpBtnDisabled);
  session.Advance(0.5f);
  // The win and its panel are two steps: half a second after the match the level counts as won
  // with the panel still hidden, and half a second later the panel is up.
  EXPECT_TRUE(session.Won());
  EXPECT_FALSE(GameManager::Current()->result->levelComplatePanel->activeSelf());
  session.Advance(0.5f);
  EXPECT_TRUE(GameManager::Current()->result->levelComplatePanel->activeSelf());
  EXPECT_EQ(LevelManager::instance->completedCalls, 1);
  EXPECT_EQ(session.LiveItemCount(), 0);
}

// Six items are placed and the match takes three. Three is below four, so the curtains open for
// good.
TEST_F(BoardTest, MatchLeavingFewerThanFourItemsOpensEveryCurtainForGood) {
  PlaceFrames(R"([{"position":[-1.6,0],"layers":[["apple","apple",null]]},
                  {"position":[1.6,0],"layers":[["apple","pear",null]]},
                  {"position":[0,2],"isFrameCurtain":true,"isDefaultCurtainClose":true,"layers":[["pear","pear",null]]}])");
  EXPECT_FALSE(F(2)->isCurtainOpen);
  ASSERT_TRUE(session.Drag(1, 0, 0, 2).moved);  // the landing toggles the curtain open first
  EXPECT_TRUE(F(2)->isCurtainOpen);
  session.Advance(0.5f);
  EXPECT_TRUE(DragAndDropObject::Current()->isAllCurtainOpen);
  // Without the permanent opening, this second landing would toggle the curtain shut again.
  ASSERT_TRUE(session.Drag(1, 1, 0, 0).moved);
  EXPECT_TRUE(F(2)->isCurtainOpen);  // later landings toggle nothing
}

// The first landing opens the closed curtain and the second closes it. Frame 3 has a curtain but
// no items, and is still open after both.
TEST_F(BoardTest, CurtainAlternatesWithLandingsAndAnEmptyFrameStaysOpen) {
  PlaceFrames(R"([{"position":[-1.6,0],"layers":[["apple","pear","kiwi"],["egg","corn","lemon"]]},
                  {"position":[1.6,0],"layers":[[null,null,null]]},
                  {"position":[0,2],"isFrameCurtain":true,"isDefaultCurtainClose":true,"layers":[["pear","kiwi","lemon"],["apple","corn","egg"]]},
                  {"position":[0,-2],"isFrameCurtain":true,"layers":[]}])");
  EXPECT_FALSE(F(2)->isCurtainOpen);
  // A closed curtain locks the items behind it, and the lock has to go when it opens.
  EXPECT_TRUE(S(2, 0)->item->dragAndDrop->isLocked);
  ASSERT_TRUE(session.Drag(0, 0, 1, 0).moved);
  EXPECT_TRUE(F(2)->isCurtainOpen);
  EXPECT_FALSE(S(2, 0)->item->dragAndDrop->isLocked);
  ASSERT_TRUE(session.Drag(0, 1, 1, 1).moved);
  EXPECT_FALSE(F(2)->isCurtainOpen);
  EXPECT_TRUE(F(3)->isCurtainOpen);
}

TEST_F(BoardTest, RopeLockedItemCannotBeDraggedButIsMatchedInPlace) {
  PlaceFrames(R"([{"position":[-1.6,0],"layers":[[{"sprite":"apple","isRopeLock":true},null,null]]},
                  {"position":[1.6,0],"layers":[["apple","apple","pear"]]},{"position":[0,2],"layers":[["pear","pear",null]]}])");
  auto rope = session.Drag(0, 0, 1, 2);
  // The rope refuses the pick-up itself, so the drag never starts and the player only hears the
  // tap sound.
  EXPECT_FALSE(rope.pickedUp);
  EXPECT_EQ(session.sounds.back(), "objectTap");
  // The match has to form around the roped apple: the two loose ones are brought to slots 1 and 2
  // beside it.
  ASSERT_TRUE(session.Drag(1, 0, 0, 1).moved);
  ASSERT_TRUE(session.Drag(1, 1, 0, 2).moved);
  session.Advance(0.5f);
  // "-" stands for a slot with no item, so the roped apple was cleared with the others.
  EXPECT_EQ(Kind(0, 0), "-");
  EXPECT_EQ(GameManager::Current()->combo->comboCount, 1);
}

TEST_F(BoardTest, NoFreeSlotAnywhereFailsTheLevelHalfASecondAfterTheLanding) {
  PlaceFrames(
      R"([{"position":[-1.6,0],"layers":[["apple","pear","kiwi"]]},{"position":[1.6,0],"layers":[["corn","egg",null]]},
                  {"position":[0,2],"layers":[["lemon",null,null]]}])");
  // Fill the last free slots: frame 2 keeps one free, then the last move fills everything.
  ASSERT_TRUE(session.Drag(2, 0, 1, 2).moved);
  session.Advance(0.6f);
  // An empty outcome means no result was declared. Moving the lemon left all of frame 2 free, so
  // the level must not fail yet.
  EXPECT_EQ(GameManager::Current()->result->Outcome(), "");
  // Now only frame 2 is free; block it to leave no slot at all.
  F(2)->FrameBlocked();
  // Blocking the frame involves no landing, so the check is started by hand. The slots of a
  // blocked frame do not count as free, which leaves none.
  DragAndDropObject::Current()->CheckForLevelFailDialogOpen();
  // Checked on both sides of the half-second delay: nothing at 0.4 s, the fail dialog at 0.6 s.
  session.Advance(0.4f);
  EXPECT_EQ(GameManager::Current()->result->Outcome(), "");
  session.Advance(0.2f);
  EXPECT_EQ(GameManager::Current()->result->Outcome(), "shuffle");
  EXPECT_TRUE(GameManager::Current()->result->levelFailedMain->activeSelf());
}

TEST_F(BoardTest, BucketHandsOutItsPileOneByOne) {
  std::string error;
  // PlaceText takes a whole level, which is needed here because the buckets sit beside the frames
  // and not inside them.
  ASSERT_TRUE(session.PlaceText(R"({"format":"shelfwise-level","version":1,
    "frames":[{"position":[-1.6,0],"layers":[[null,null,null]]},{"position":[1.6,0],"layers":[[null,null,null]]}],
    "buckets":[{"position":[0,-2.5],"items":["apple","pear","kiwi"]}]})",
                                "bucket.json", &error))
      << error;
  ItemBucket* b = session.bucket(0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->itemCountText->text, "3");
  // Released over nothing: back to the spot, pile unchanged.
  auto back = session.DragWorld(b->itemSlot->transform().position().xy(), {0, 3.5f});
  EXPECT_TRUE(back.pickedUp);
  EXPECT_EQ(b->Count(), 3);
  ASSERT_TRUE(session.DragFromBucket(0, 0, 0).moved);
  EXPECT_EQ(b->itemCountText->text, "2");
  session.Advance(0.1f);
  // The list's front is the item on offer. With the apple gone the pear has moved up, can be
  // touched and sits exactly at the bucket's slot.
  auto* next = b->bucketItemsList->bucketItems.front().get();
  EXPECT_EQ(next->IdentityName(), "pear");
  EXPECT_TRUE(next->TouchOn());
  EXPECT_NEAR(next->transform().position().y, b->itemSlot->transform().position().y, 1e-3);
  ASSERT_TRUE(session.DragFromBucket(0, 0, 1).moved);
  // The last item pops in (from scale 0) when it is first shown; it can be taken once it has grown.
  session.Advance(0.3f);
  auto third = session.DragFromBucket(0, 1, 1);
  ASSERT_TRUE(third.moved) << third.pickedUp << third.landed << third.error << session.State().dump();
  // Taking the last item empties the pile, and the closed box has to appear in its place.
  EXPECT_EQ(b->Count(), 0);
  ASSERT_TRUE(b->box_1_close);
  EXPECT_TRUE(b->box_1_close->activeSelf()) << session.State().dump();
}

TEST_F(BoardTest, OnboardingMatchesGiveNoCoinsAndMoveTheTutorialOn) {
  // Both settings must be in place before the frames are, because the level is already marked as
  // onboarding right after placement.
  LevelManager::instance->onBordingLevelIndex = 3;
  Prefs::SetInt("isOnBordingLevel", 0);
  PlaceFrames(
      R"([{"position":[-1.6,0],"layers":[["pear","apple",null]]},{"position":[1.6,0],"layers":[["apple",null,"apple"]]},
                  {"position":[0,2],"layers":[["pear","pear",null]]}])");
  EXPECT_TRUE(GameManager::Current()->isLevelOnBording);
  // The tutorial frees the guided item (slot 1 of the first frame, to slot 1 of the second).
  session.Advance(0.7f);
  EXPECT_FALSE(InputLock::Held());
  // The second frame holds apples in slots 0 and 2, so the guided move into slot 1 completes the
  // row.
  ASSERT_TRUE(session.Drag(0, 1, 1, 1).moved);
  session.Advance(0.5f);
  EXPECT_EQ(GameManager::Current()->coins->Earned(), 0);
  EXPECT_EQ(OnBording::Current()->callLevel1Count, 1);
  EXPECT_FLOAT_EQ(GameManager::Current()->clock->currentTime, 0);
}

TEST_F(BoardTest, ChainLockOfferOpensTheFrameWhenTheVideoRewards) {
  // The same board is placed afresh for a refused and a granted video. No match is made, so the
  // lock count of 3 cannot run down and only the reward can open the frame.
  for (bool granted : {false, true}) {
    session.rewardedVideoGranted = granted;
    PlaceFrames(
        R"([{"position":[0,0],"isFrameBlocked":true,"lockedCount":3,"layers":[["apple",null,null]]}])");
    ASSERT_TRUE(session.Press("FrameChainLock"));
    session.Advance(0.6f);
    EXPECT_EQ(session.videoPlacements.back(), "Gameplay_Locked_Frame_Unlock");
    EXPECT_EQ(F(0)->isFrameBlocked, !granted) << granted;
    // The offer is used up by the first press, whatever the video answered.
    size_t shown = session.videoPlacements.size();
    // The result of this press is left unchecked; what counts is that no further video is asked
    // for.
    session.Press("FrameChainLock");
    session.Advance(0.6f);
    EXPECT_EQ(session.videoPlacements.size(), shown);
  }
}
