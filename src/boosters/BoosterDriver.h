#pragma once
// The boosters' part of the headless driver: state and commands as JSON, so the driver only adds
// a "boosters" member to its state and forwards the booster commands here.
#include "platform/formats/JsonRecord.h"

namespace sw {

class BoosterDriver {
 public:
  // Counts, lock keys, busy flags, meter fill and charge, freeze countdown, panel state, last shuffle.
  static Json State();
  // {"cmd":"booster","name":"magnet"|"shuffle"|"freeze"|"magic"} presses that booster's button
  // (the click, as a player would); {"cmd":"purchase","by":"coin"|"video"|"close"} answers the open
  // purchase panel; {"cmd":"video", "close":true, "noFill", "failToShow", "videoSeconds",
  // "closeEarlyAfter", "rewardAfterClose"} sets the simulated video and presses its close button.
  // Answers {"ok":...}.
  static Json Handle(const Json& command);
};

}  // namespace sw
