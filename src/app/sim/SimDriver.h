#pragma once
// The headless driver's command processor (docs/headless-driver.md): one JSON command in, one JSON
// answer out, on a GamePlayRuntime. A bad command or argument answers {"ok":false,"error":...}.
#include <memory>
#include <string>

#include "platform/Log.h"
#include "platform/formats/JsonRecord.h"
#include "scenes/GamePlayRuntime.h"

namespace sw {

class SimDriver {
 public:
  // Builds the gameplay scene with the simulated rewarded-video SDK (reset again on destruction).
  explicit SimDriver(int fps = 60);
  ~SimDriver();
  // Answers one command line.
  std::string Handle(const std::string& line);
  Json Execute(const Json& command);
  bool quit() const { return quit_; }
  GamePlayRuntime& session() { return session_; }

 private:
  static Json GameJson();
  // The home screen: caption, coins, tab, play button, packs.
  Json HomeJson() const;
  GamePlayRuntime session_;
  LogCapture log_;
  size_t soundsSeen_ = 0, vibrationsSeen_ = 0, eventsSeen_ = 0, openedSeen_ = 0, sharedSeen_ = 0;
  bool quit_ = false;
};

}  // namespace sw
