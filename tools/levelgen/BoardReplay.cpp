#include "BoardReplay.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "board/LevelModel.h"
#include "content/levels/LevelProof.h"
#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/store/Prefs.h"
#include "play/BoosterTable.h"
#include "scenes/GamePlayRuntime.h"
#include "scenes/GamePlayScene.h"

namespace sw {

BoardReplay::BoardReplay() {
  // No window and no sound: the board runs on a virtual clock.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  auto dir = std::filesystem::temp_directory_path() / ("shelfwise-verify-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  dir_ = dir.string();
  DataFolder::Set(dir);
  Prefs::Open(dir / "prefs.db");
  Debug::SetEcho(false);
}

BoardReplay::~BoardReplay() {
  Prefs::Close();
  DataFolder::Reset();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

bool BoardReplay::Play(const LevelTemplate& level, int number, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  GamePlayRuntime session;
  session.Begin(GamePlayScene::SessionOptions(GamePlayRuntime::Options{}));
  // The level as the player meets it at its number, with the boosters' teachings already seen, so
  // no teaching holds the board.
  Prefs::SetInt("CurrentLevel", number);
  for (const auto& b : kBoosters)
    if (*b.lockKey) Prefs::SetInt(b.lockKey, 1);
  session.Place(level);
  session.Advance(0.5f);
  bool ok = true;
  std::string why;
  // The model says what the board should hold after each move: the player goes on 0.3 s after a
  // landing, or once the board has caught up (matches cleared, the next row forward).
  LevelModel model(level);
  const auto moves = LevelProof::Moves(level.proof);
  for (size_t i = 0; i < moves.size() && ok; ++i) {
    const auto& m = moves[i];
    if (m.fromFrame >= 0)
      session.AdvanceUntil([&] { return session.FrontItem(m.fromFrame, m.fromColumn) != nullptr; }, 3.f);
    auto out = m.fromBucket >= 0 ? session.DragFromBucket(m.fromBucket, m.toFrame, m.toColumn)
                                 : session.Drag(m.fromFrame, m.fromColumn, m.toFrame, m.toColumn);
    if (!out.moved) {
      ok = false;
      why = "move " + std::to_string(i + 1) + " does not land on the board" +
            (out.error.empty() ? "" : " (" + out.error + ")");
    }
    model.Apply(m, false);
    session.Advance(kSecondsPerMove);
    session.AdvanceUntil([&] { return session.LiveItemCount() == model.Live() && session.Settled(); }, 3.f);
  }
  if (ok) {
    session.Advance(1.5f);  // the last match and the win
    if (!session.Won()) {
      ok = false;
      why = "the board is not won after the line: " + std::to_string(session.LiveItemCount()) + " items left";
    }
  }
  session.End();
  return ok ? true : fail(why);
}

}  // namespace sw
