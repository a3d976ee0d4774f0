#pragma once
// One layer of a frame's stack: one entry per column, none for an empty position.
#include <vector>

#include "platform/Object.h"

namespace sw {

class ItemReferance;

struct ItemList {
  std::vector<Ref<ItemReferance>> item;  // entry c belongs to column c
  bool HasAnyItem() const;               // a destroyed item reads as none
};

}  // namespace sw
