#pragma once
// The built-in item pack: colour-emoji goods, each named by what it shows ("apple", "cupcake", ...).
// Items draw from it until item packs arrive; it is also pack 1 for levels that name pictures by index.
#include <string>
#include <vector>

#include "platform/Render.h"

namespace sw {

class DefaultItemPack {
 public:
  // Names of the goods in pack order.
  static const std::vector<std::string>& Names();
  // Index of a name (case-insensitive), or -1.
  static int IndexOf(const std::string& name);
  // True for goods and the board's own pictures ("gift", "coin", "sparkles", ...).
  static bool Has(const std::string& name);
  // The picture, named exactly as asked (a case variant shares the same pixels); null when unknown.
  static SpritePtr Get(const std::string& name);
  // World size of an item picture.
  static constexpr float kItemSize = 0.62f;
};

}  // namespace sw
