#pragma once
// The boosters' part of the headless driver: state and commands as JSON, so the driver only adds
// a "boosters" member to its state and forwards the booster commands here.
#include <functional>

#include "platform/GameObject.h"
#include "platform/formats/JsonRecord.h"

namespace sw {

class BoosterDriver {
 public:
  // Counts, lock keys, busy flags, meter fill and charge, freeze countdown, panel state, last shuffle.
  static Json State();
  // {"cmd":"booster","name":"magnet"|"shuffle"|"freeze"|"magic"} presses that booster's button
  // with `press`; {"cmd":"purchase","by":"coin"|"video"|"close"} presses that button of the open
  // purchase panel with `press`; {"cmd":"video", "close":true, "noFill", "failToShow",
  // "videoSeconds", "closeEarlyAfter", "rewardAfterClose"} sets the simulated video and presses its
  // close button. Answers {"ok":...}.
  // `press` presses a button as a player's finger would (the driver's: through the input's hit
  // test) and answers {"ok":true} or {"ok":false,"error":...} when a player's press would not reach it.
  using Press = std::function<Json(GameObject* button)>;
  static Json Handle(const Json& command, const Press& press);
};

}  // namespace sw
