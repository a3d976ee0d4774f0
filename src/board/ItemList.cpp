/*
 * Tells whether a layer still holds at least one live item.
 */
#include "board/ItemList.h"

#include "board/ItemReferance.h"

namespace sw {

bool ItemList::HasAnyItem() const {
  for (auto& r : item)
    if (r) return true;
  return false;
}

}  // namespace sw
