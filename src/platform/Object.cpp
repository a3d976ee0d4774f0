/*
 * Numbers objects from 1 and clears their shared life flag on destruction.
 */
#include "platform/Object.h"

namespace sw {
namespace {
uint64_t gNextInstanceId = 1;
}

Object::Object() : life_(std::make_shared<LifeBlock>()), id_(gNextInstanceId++) {}
Object::~Object() { life_->alive = false; }

}  // namespace sw
