#pragma once
// Board tests run the real engine headless through BoardSession, each in a fresh data folder.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "board/DragAndDrop.h"
#include "board/DragAndDropObject.h"
#include "board/FrameItemList.h"
#include "board/FrameMatch3.h"
#include "board/Global.h"
#include "board/ItemDropSlot.h"
#include "board/ItemReferance.h"
#include "platform/Log.h"
#include "play/GameManager.h"
#include "support/BoardSession.h"
#include "support/FreshStore.h"
#include "support/LevelText.h"

class BoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = std::make_unique<FreshStore>("board");
    sw::Debug::SetEcho(false);
    session.Begin();
  }
  void TearDown() override {
    session.End();
    store_.reset();
  }
  // Places a level given as the "frames" array (and optional extra root members).
  void PlaceFrames(const std::string& frames, const std::string& extra = "") {
    std::string error;
    ASSERT_TRUE(
        session.PlaceText(LevelFileText(frames, R"("drag":{"speed":0.35},)" + extra), "fixture.json", &error))
        << error;
  }
  sw::FrameMatch3* F(int i) { return session.frame(i); }
  sw::ItemDropSlot* S(int f, int c) { return F(f) ? F(f)->slot(c) : nullptr; }
  std::string Kind(int f, int c) {
    auto* it = session.FrontItem(f, c);
    return it ? it->IdentityName() : "-";
  }
  sw::BoardSession session;
  std::unique_ptr<FreshStore> store_;
};
