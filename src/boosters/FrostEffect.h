#pragma once
// The frost that settles on the screen while time is frozen: snowflakes drifting in from the edges
// ("In") and melting away ("Out"), played by an Animator.
#include "platform/GameObject.h"

namespace sw {

// A template that builds the effect under a screen-UI parent (stretched over it).
Prefab MakeFrostEffect();

}  // namespace sw
