#pragma once
// Moving shelves and buckets glide from their start point towards their end point at a steady speed
// and wrap back to the start the moment they arrive.
#include "platform/Math.h"

namespace sw {

// Where a wrapping mover at p is after dt seconds at speed (world units per second).
inline Vector3 WrapMoverStep(Vector3 p, Vector3 start, Vector3 end, float speed, float dt) {
  Vector3 to = end - p;
  float dist = to.Magnitude(), step = speed * dt;
  p = dist <= step || dist < 1e-9f ? end : p + to * (step / dist);
  Vector3 rest = end - p;
  return rest.x * rest.x + rest.y * rest.y + rest.z * rest.z < 1e-10f ? start : p;
}

}  // namespace sw
