#pragma once
// A component with the board's delayed action: run something once after N seconds of real time
// (not slowed or stopped by Time::timeScale), dropped if the owner is destroyed first.
#include <functional>

#include "platform/Routine.h"

namespace sw {

class ExtendedBehavior : public Component {
 public:
  // Runs action after seconds of real time on this component; 0 runs it on the next update.
  RoutineId Wait(float seconds, std::function<void()> action) {
    return Wait(this, seconds, std::move(action));
  }
  // The same on any owner.
  static RoutineId Wait(Component* owner, float seconds, std::function<void()> action) {
    return ::sw::Wait(owner, seconds, std::move(action));
  }
};

}  // namespace sw
