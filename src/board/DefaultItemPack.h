#pragma once
// The built-in item pack: colour-emoji goods, each named by what it shows ("apple", "cupcake", ...).
// Items draw from it until item packs arrive. It is the one list of pack 1's goods: the packer builds
// item pack 1 from it, so picture ItemIndex of pack 1 is always the good of the same name.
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
  // The emoji (UTF-8) a good or board picture is drawn from; empty when unknown. Item pack 1 is built
  // from these, so its pictures are the built-in goods in the same order.
  static std::string Emoji(const std::string& name);
  // The picture, named exactly as asked (a case variant shares the same pixels); null when unknown.
  static SpritePtr Get(const std::string& name);
  // World size of an item picture in the front row (the shelf's slots are 0.68 apart).
  static constexpr float kItemSize = 0.58f;
};

}  // namespace sw
