#pragma once
// Level-wide values of a level copy, on its root.
#include "platform/GameObject.h"

namespace sw {

class LevelData : public Component {
 public:
  float Level_Complete_Time_Second = 120;  // the level timer's start value
  int Level_Type = 0;                      // level kind, as the level sequence names it
  float viewWidth = 0;                     // world width the camera shows for this level; 0: the scene's
};

}  // namespace sw
