#include "app/LevelDemo.h"

#include <filesystem>

#include "content/levels/LevelGenerator.h"
#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/store/Prefs.h"
#include "scenes/GamePlayRuntime.h"
#include "scenes/GamePlayScene.h"

namespace sw {

int RunLevelDemo(const std::string& outDir) {
  std::filesystem::create_directories(outDir);
  GamePlayRuntime session;
  GamePlayRuntime::Options o;
  o.fps = Application::options().fps;
  o.width = Screen::windowWidth();  // the window; the play area inside it follows from its shape
  o.height = Screen::windowHeight();
  session.Begin(GamePlayScene::SessionOptions(o));
  int shots = 0;
  auto shot = [&](const std::string& name) {
    if (Application::Screenshot(outDir + "/" + name)) ++shots;
  };
  // The first level, and the one that brings the first chain locks.
  for (int number : {1, LevelGenerator::kChainLevel}) {
    auto level = LevelGenerator::Make(number);
    if (!level) {
      Debug::LogError("demo: level " + std::to_string(number) + " could not be made");
      continue;
    }
    std::string tag = "level-" + std::to_string(number);
    // The level's own number, for the HUD's label and the unlocks that depend on it.
    Prefs::SetInt("CurrentLevel", number);
    session.Place(level->level);
    session.Advance(0.8f);
    shot(tag + "-start.png");
    const auto& moves = level->proof.moves;
    for (size_t i = 0; i < moves.size(); ++i) {
      const auto& m = moves[i];
      auto out = m.fromBucket >= 0 ? session.DragFromBucket(m.fromBucket, m.toFrame, m.toColumn)
                                   : session.Drag(m.fromFrame, m.fromColumn, m.toFrame, m.toColumn);
      if (!out.moved) {
        Debug::LogError("demo: move " + std::to_string(i + 1) + " of " + tag + " did not land " + out.error);
        break;
      }
      session.Advance(0.6f);
      if (i + 1 == moves.size() / 2) shot(tag + "-playing.png");
    }
    session.Advance(2.0f);
    Debug::LogVerbose(tag + (session.Won() ? ": won" : ": not won"));
    shot(tag + "-end.png");
  }
  session.End();
  return shots;
}

}  // namespace sw
