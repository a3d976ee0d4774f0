/*
 * Turns item names into sprites. Fixed tables map each name to the code points of an emoji; Get
 * finds the entry without regard to case, draws its picture on first use, keeps it in a cache
 * under a mutex, and hands out either that sprite or a renamed copy. Names and IndexOf cover only
 * the goods, while Has, Emoji and Get also know the board's own pictures.
 */
#include "board/DefaultItemPack.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <mutex>

#include "board/ItemReferance.h"

namespace sw {
namespace {
// The name is the canonical spelling and the cache key. A second code point, 0xFE0F, is the
// variation selector that asks for the coloured emoji form.
struct Entry {
  const char* name;
  std::vector<uint32_t> codepoints;
};

// Goods first (pack order), then the board's own pictures.
const std::vector<Entry>& Goods() {
  // The order matters: IndexOf returns positions in this list and Names repeats it. An entry
  // inserted in the middle shifts the index of every good after it.
  static const std::vector<Entry> goods = {
      {"apple", {0x1F34E}},      {"banana", {0x1F34C}},
      {"grapes", {0x1F347}},     {"cherries", {0x1F352}},
      {"strawberry", {0x1F353}}, {"watermelon", {0x1F349}},
      {"pineapple", {0x1F34D}},  {"peach", {0x1F351}},
      {"pear", {0x1F350}},       {"lemon", {0x1F34B}},
      {"avocado", {0x1F951}},    {"carrot", {0x1F955}},
      {"broccoli", {0x1F966}},   {"corn", {0x1F33D}},
      {"cupcake", {0x1F9C1}},    {"donut", {0x1F369}},
      {"cookie", {0x1F36A}},     {"croissant", {0x1F950}},
      {"cheese", {0x1F9C0}},     {"lollipop", {0x1F36D}},
      {"candy", {0x1F36C}},      {"ice_cream", {0x1F366}},
      {"pizza", {0x1F355}},      {"burger", {0x1F354}},
      {"milk", {0x1F95B}},       {"honey", {0x1F36F}},
      {"egg", {0x1F95A}},        {"chocolate", {0x1F36B}},
      {"cake", {0x1F370}},       {"kiwi", {0x1F95D}},
      {"coconut", {0x1F965}},    {"mushroom", {0x1F344}},
      {"tomato", {0x1F345}},     {"eggplant", {0x1F346}},
      {"potato", {0x1F954}},     {"bread", {0x1F35E}},
      {"pretzel", {0x1F968}},    {"popcorn", {0x1F37F}},
      {"juice", {0x1F9C3}},      {"hot_pepper", {0x1F336, 0xFE0F}},
  };
  return goods;
}

const std::vector<Entry>& BoardPictures() {
  static const std::vector<Entry> pictures = {
      {"gift", {0x1F381}},          {"coin", {0x1FA99}},      {"sparkles", {0x2728}},
      {"chains", {0x26D3, 0xFE0F}}, {"lock", {0x1F512}},      {"knot", {0x1FAA2}},
      {"box", {0x1F4E6}},           {"collision", {0x1F4A5}}, {"star", {0x2B50}},
  };
  return pictures;
}

// Encodes by the size of the code point: the lead byte carries the top bits and each following
// byte six more. 0x2728 becomes E2 9C A8, and 0x1F34E becomes F0 9F 8D 8E. Values aren't
// validated, so the tables must hold valid code points.
std::string Utf8(const std::vector<uint32_t>& cps) {
  std::string s;
  for (uint32_t c : cps) {
    if (c < 0x80) {
      s += static_cast<char>(c);
    } else if (c < 0x800) {
      s += static_cast<char>(0xC0 | (c >> 6));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      s += static_cast<char>(0xE0 | (c >> 12));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | (c >> 18));
      s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return s;
}

// The pointer leads into a static table and stays valid for the program's life. Goods are searched
// first and would win if both lists had the same name.
const Entry* Find(const std::string& name) {
  for (auto* list : {&Goods(), &BoardPictures()})
    for (auto& e : *list)
      if (ItemReferance::NamesEqualIgnoreCase(e.name, name)) return &e;
  return nullptr;
}

// A soft coloured disc when the emoji font cannot draw the picture, so the board stays playable.
SpritePtr Fallback(const std::string& name) {
  // An FNV-1a hash of the lower-cased name, so a name gets the same colour on each run. Each
  // channel lies between 0.35 and about 0.99, which avoids very dark discs.
  uint32_t h = 2166136261u;
  for (char c : name)
    h = (h ^ static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)))) * 16777619u;
  Color col{0.35f + (h & 255) / 400.f, 0.35f + ((h >> 8) & 255) / 400.f, 0.35f + ((h >> 16) & 255) / 400.f,
            1};
  return Sprite::Circle(name, 96, col);
}

// The coin, drawn rather than taken from the emoji font (whose coin carries a bank building): a gold
// disc with a darker rim, a raised inner ring and a soft shine at the top left.
SpritePtr GoldCoin(int px) {
  std::vector<uint32_t> rgba(static_cast<size_t>(px * px));
  auto pack = [](float r, float g, float b, float a) {
    auto c = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
    // Red goes in the lowest byte and alpha in the highest.
    return c(r) | c(g) << 8 | c(b) << 16 | c(a) << 24;
  };
  for (int y = 0; y < px; ++y)
    for (int x = 0; x < px; ++x) {
      // Maps pixel centres to -1..1 with v pointing up, so the disc is centred for any px.
      float u = (x + 0.5f) / px * 2 - 1, v = 1 - (y + 0.5f) / px * 2;
      float d = std::sqrt(u * u + v * v);
      // The edge fades over one pixel: at 96 pixels the factor is 48, so d = 0.95 gives 0.48, and
      // from 0.96 outwards the pixel is clear.
      float alpha = std::clamp((0.96f - d) * px / 2, 0.f, 1.f);  // smooth edge
      float r = 1, g = 0.8f, b = 0.22f;                          // the face
      if (d > 0.78f) {
        r = 0.8f, g = 0.54f, b = 0.1f;  // rim
      } else if (std::fabs(d - 0.6f) < 0.045f) {
        r = 0.88f, g = 0.63f, b = 0.14f;  // inner ring
      } else {
        // The shine is strongest at (-0.3, 0.35) and gone at a distance of 0.6.
        float shine = std::clamp(1 - std::hypot(u + 0.3f, v - 0.35f) / 0.6f, 0.f, 1.f);
        r = 1, g = 0.8f + 0.12f * shine, b = 0.22f + 0.3f * shine;
      }
      rgba[static_cast<size_t>(y * px + x)] = pack(r, g, b, alpha);
    }
  return Sprite::FromPixels("coin", px, px, std::move(rgba));
}

std::mutex gMutex;
// Read and written only with gMutex held.
std::map<std::string, SpritePtr> gBase;  // by canonical name
}  // namespace

const std::vector<std::string>& DefaultItemPack::Names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (auto& e : Goods()) n.emplace_back(e.name);
    return n;
  }();
  return names;
}

// Returns -1 for a board picture such as "coin", even though Has accepts it.
int DefaultItemPack::IndexOf(const std::string& name) {
  auto& goods = Goods();
  for (size_t i = 0; i < goods.size(); ++i)
    if (ItemReferance::NamesEqualIgnoreCase(goods[i].name, name)) return static_cast<int>(i);
  return -1;
}

bool DefaultItemPack::Has(const std::string& name) { return Find(name) != nullptr; }

std::string DefaultItemPack::Emoji(const std::string& name) {
  const Entry* e = Find(name);
  return e ? Utf8(e->codepoints) : std::string();
}

SpritePtr DefaultItemPack::Get(const std::string& name) {
  const Entry* e = Find(name);
  // An unknown name gives null and leaves no cache entry.
  if (!e) return nullptr;
  SpritePtr base;
  {
    std::lock_guard lock(gMutex);
    // The reference points into the map, so filling slot stores the sprite for later calls. A
    // fallback disc is stored as well, and the emoji isn't tried again.
    auto& slot = gBase[e->name];
    if (!slot) {
      constexpr int kPx = 96;
      // Comparing through std::string checks the text; two plain char pointers would compare
      // addresses.
      slot =
          e->name == std::string("coin") ? GoldCoin(kPx) : Sprite::Emoji(e->name, Utf8(e->codepoints), kPx);
      if (!slot) slot = Fallback(e->name);
      // Makes the picture kItemSize units wide whatever its pixel width. Set before the sprite is
      // shared, so renamed copies carry it too.
      slot->pixelsPerUnit = slot->w / kItemSize;
    }
    base = slot;
  }
  if (base->name == name) return base;
  // The cached sprite is shared, so it is copied rather than renamed. Asking for "Apple" makes a
  // new sprite on each call: compare such sprites by name, not by pointer.
  auto variant = std::make_shared<Sprite>(*base);
  variant->name = name;  // the level's own spelling is the identity name
  return variant;
}

}  // namespace sw
