/*
 * Turns the JSON text of a level into a checked LevelTemplate, and a template into the game
 * objects of a board. LoadFile reads a size-capped file and hands it to ParseText, where
 * ParseLevel walks the JSON and the helpers check each value before it is stored. A failed check
 * throws LevelError with the place in the JSON, and ParseText turns that into the result's error
 * text. Place does no checking of its own: it relies on the limits the parser has enforced, builds
 * the whole tree inactive and wakes it at the end.
 */
#include "board/LevelLoader.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "board/BoardLevel.h"
#include "board/BoardTheme.h"
#include "board/DefaultItemPack.h"
#include "board/DragAndDropObject.h"
#include "board/FrameItemList.h"
#include "board/FrameMatch3.h"
#include "board/FrameSpecials.h"
#include "board/ItemBucket.h"
#include "board/ItemDropSlot.h"
#include "board/ItemReferance.h"
#include "board/LevelData.h"
#include "platform/Animator.h"
#include "platform/Log.h"
#include "platform/Physics2D.h"
#include "platform/Render.h"
#include "platform/formats/JsonParse.h"

namespace sw {
namespace {
using B = LevelBounds;

// Carries a failure from any depth of the parse up to ParseText. It does not derive from
// std::exception, so it needs its own catch there. The path is built by At, for example
// /frames/2/layers/0/1 for the middle column of the third frame's front layer.
struct LevelError {
  std::string path, reason;
};

// It never returns, so the code after a failed check can rely on the checked condition without an
// else branch.
[[noreturn]] void Fail(const std::string& path, const std::string& reason) { throw LevelError{path, reason}; }

std::string At(const std::string& path, const std::string& key) { return path + "/" + key; }
std::string At(const std::string& path, size_t index) { return path + "/" + std::to_string(index); }

// The root's path is empty so that At gives its children /frames and not //frames; a message shows
// it as a single slash.
void ExpectObject(const Json& j, const std::string& path) {
  if (!j.is_object()) Fail(path.empty() ? "/" : path, "must be an object");
}

// The value must already be known to be an object. An unlisted member is an error because a
// misspelt optional key would otherwise silently leave its default in force, so a newly read
// member has to be added to its caller's list too.
void CheckKeys(const Json& j, const std::string& path, std::initializer_list<const char*> allowed) {
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool ok = false;
    for (const char* a : allowed) ok = ok || it.key() == a;
    if (!ok) Fail(At(path, it.key()), "unknown member");
  }
}

// Allowed values of a number, both ends included.
struct Range {
  double lo, hi;
};
Range Within(double limit) { return {-limit, limit}; }
Range UpTo(double limit) { return {0, limit}; }

std::string Shown(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

// Every number is checked before it is narrowed: a double beyond a float's range would become
// infinite, and a whole number beyond an int's would wrap.
float NumberValue(const Json& v, const std::string& path, Range range) {
  if (!v.is_number()) Fail(path, "must be a number");
  double d = v.get<double>();
  // The finite test stands on its own because a NaN makes both range comparisons false and would
  // slip through them.
  if (!std::isfinite(d) || d < range.lo || d > range.hi)
    Fail(path, "out of range: " + Shown(d) + " (allowed " + Shown(range.lo) + " to " + Shown(range.hi) + ")");
  return static_cast<float>(d);
}

// The range applies to a value found in the file; the fallback is returned unchecked, so a caller
// must pass one that is acceptable.
float Number(const Json& j, const char* key, const std::string& path, float fallback, Range range) {
  if (!j.contains(key)) return fallback;
  return NumberValue(j[key], At(path, key), range);
}

// Needs hi to be 0 or more: cast to unsigned, a hi of -1 would become the largest uint64_t and let
// every non-negative value through. With lo 0 and hi 2, a 3 fails in the unsigned comparison and a
// -1 in the signed one. A number written as 2.0 is not an integer to the parser and is refused.
int IntegerValue(const Json& v, const std::string& path, int lo, int hi) {
  if (!v.is_number_integer()) Fail(path, "must be a whole number");
  // Non-negative whole numbers are held unsigned; compare each kind in its own type.
  bool inRange = v.is_number_unsigned() ? (lo <= 0 || v.get<uint64_t>() >= static_cast<uint64_t>(lo)) &&
                                              v.get<uint64_t>() <= static_cast<uint64_t>(hi)
                                        : v.get<int64_t>() >= lo && v.get<int64_t>() <= hi;
  if (!inRange) {
    std::string shown =
        v.is_number_unsigned() ? std::to_string(v.get<uint64_t>()) : std::to_string(v.get<int64_t>());
    Fail(path,
         "out of range: " + shown + " (allowed " + std::to_string(lo) + " to " + std::to_string(hi) + ")");
  }
  // The value lies between lo and hi by now, so reading it as int64_t and narrowing it to int
  // loses nothing.
  return static_cast<int>(v.get<int64_t>());
}

int Integer(const Json& j, const char* key, const std::string& path, int fallback, int lo, int hi) {
  if (!j.contains(key)) return fallback;
  return IntegerValue(j[key], At(path, key), lo, hi);
}

// Callers run this before they parse the entries, so an overlong list is refused without building
// anything from it.
void AtMost(const Json& list, size_t limit, const std::string& path, const char* what) {
  if (list.size() > limit)
    Fail(path, "too many " + std::string(what) + ": " + std::to_string(list.size()) + " (allowed up to " +
                   std::to_string(limit) + ")");
}

bool Flag(const Json& j, const char* key, const std::string& path, bool fallback) {
  if (!j.contains(key)) return fallback;
  const Json& v = j[key];
  if (!v.is_boolean()) Fail(At(path, key), "must be true or false");
  return v.get<bool>();
}

std::string Textual(const Json& j, const char* key, const std::string& path, const std::string& fallback) {
  if (!j.contains(key)) return fallback;
  const Json& v = j[key];
  if (!v.is_string()) Fail(At(path, key), "must be a text");
  return v.get<std::string>();
}

// A present array replaces the whole fallback and must have exactly N entries, so a file cannot
// change one axis of a scale and inherit the others.
template <int N>
std::array<float, N> Floats(const Json& j, const char* key, const std::string& path,
                            std::array<float, N> fallback, Range range) {
  if (!j.contains(key)) return fallback;
  const Json& v = j[key];
  if (!v.is_array() || v.size() != N)
    Fail(At(path, key), "must be an array of " + std::to_string(N) + " numbers");
  std::array<float, N> out{};
  for (int i = 0; i < N; ++i) {
    out[i] = NumberValue(v[i], At(At(path, key), i), range);
  }
  return out;
}

// Overlays the JSON on the settings already in d: an absent member keeps the value it came with.
// The level's drag block is laid over the built-in defaults and an item's over the level's, so if
// the level sets speed to 20 and an item gives just DropRadius, that item still has speed 20.
void ParseDrag(const Json& j, const std::string& path, DragSettings& d) {
  ExpectObject(j, path);
  CheckKeys(j, path,
            {"DropRadius", "FollowSmoothness", "speed", "DropScale", "DropRotation", "startPoxX", "startPoxY",
             "whatOnRelease", "objectClamp"});
  d.DropRadius = Number(j, "DropRadius", path, d.DropRadius, UpTo(B::kMaxDragRate));
  d.FollowSmoothness = Number(j, "FollowSmoothness", path, d.FollowSmoothness, UpTo(B::kMaxDragRate));
  d.speed = Number(j, "speed", path, d.speed, UpTo(B::kMaxDragRate));
  // The range above includes 0, so a speed of exactly 0 has to be refused separately.
  if (!(d.speed > 0)) Fail(At(path, "speed"), "must be above 0 (a glide would never arrive)");
  auto s =
      Floats<3>(j, "DropScale", path, {d.DropScale.x, d.DropScale.y, d.DropScale.z}, Within(B::kMaxScale));
  d.DropScale = {s[0], s[1], s[2]};
  auto r = Floats<3>(j, "DropRotation", path, {d.DropRotation.x, d.DropRotation.y, d.DropRotation.z},
                     Within(B::kMaxRotation));
  d.DropRotation = {r[0], r[1], r[2]};
  d.startPoxX = Number(j, "startPoxX", path, d.startPoxX, Within(B::kMaxCoordinate));
  d.startPoxY = Number(j, "startPoxY", path, d.startPoxY, Within(B::kMaxCoordinate));
  if (j.contains("whatOnRelease")) {
    const Json& w = j["whatOnRelease"];
    std::string p = At(path, "whatOnRelease");
    if (!w.is_string()) Fail(p, "must be \"BackToPosition\", \"StayOnCurrentPosition\" or \"DestroySelf\"");
    std::string v = w.get<std::string>();
    if (v == "BackToPosition")
      d.whatOnRelease = WhatOnRelease::BackToPosition;
    else if (v == "StayOnCurrentPosition")
      d.whatOnRelease = WhatOnRelease::StayOnCurrentPosition;
    else if (v == "DestroySelf")
      d.whatOnRelease = WhatOnRelease::DestroySelf;
    else
      Fail(p, "unknown value '" + v + "'");
  }
  if (j.contains("objectClamp")) {
    const Json& c = j["objectClamp"];
    std::string p = At(path, "objectClamp");
    // An explicit null removes a clamp inherited from the level's settings, while leaving the
    // member out keeps it.
    if (c.is_null()) {
      d.objectClamp.reset();
    } else {
      ExpectObject(c, p);
      CheckKeys(c, p, {"center", "xRange", "yRange"});
      // Starts from a fresh clamp and not from the inherited one, so an item that gives just
      // xRange gets the centre (0, 0) and a yRange of 0.
      ClampDef def;
      auto ctr = Floats<2>(c, "center", p, {0, 0}, Within(B::kMaxCoordinate));
      def.center = {ctr[0], ctr[1]};
      def.xRange = Number(c, "xRange", p, 0, UpTo(B::kMaxCoordinate));
      def.yRange = Number(c, "yRange", p, 0, UpTo(B::kMaxCoordinate));
      d.objectClamp = def;
    }
  }
}

// Looking names up during the parse reports a wrong one with its place in the file, before
// MakeItem asks the pack for the picture.
void CheckPicture(const std::string& name, const std::string& path) {
  if (name.empty()) Fail(path, "needs a picture name");
  if (!DefaultItemPack::Has(name)) Fail(path, "unknown picture '" + name + "'");
}

// A plain string is short for an object with just a sprite: it yields a visible, unlocked item
// from pack 1 with the inherited drag settings. The object form can override each of these.
ItemDef ParseItem(const Json& j, const std::string& path, const DragSettings& defaults) {
  ItemDef item;
  item.drag = defaults;
  if (j.is_string()) {
    item.sprite = j.get<std::string>();
    CheckPicture(item.sprite, path);
  } else {
    ExpectObject(j, path);
    CheckKeys(j, path, {"sprite", "mask", "PackID", "ItemIndex", "isHiddenItem", "isRopeLock", "drag"});
    item.isHiddenItem = Flag(j, "isHiddenItem", path, false);
    item.isRopeLock = Flag(j, "isRopeLock", path, false);
    // A hidden item may leave out its cover and gets the gift picture. For a visible item the
    // fallback is empty, which CheckPicture refuses, so its sprite is in effect required.
    item.sprite = Textual(j, "sprite", path, item.isHiddenItem ? "gift" : "");
    CheckPicture(item.sprite, At(path, "sprite"));
    item.mask = Textual(j, "mask", path, "");
    // The mask picture is what tells a hidden item's kind, so it must be present there; on a
    // visible item it would have no effect and is refused.
    if (item.isHiddenItem)
      CheckPicture(item.mask, At(path, "mask"));
    else if (!item.mask.empty())
      Fail(At(path, "mask"), "only a hidden item has a mask picture");
    if (j.contains("drag")) ParseDrag(j["drag"], At(path, "drag"), item.drag);
  }
  int index = DefaultItemPack::IndexOf(item.Kind());
  item.PackID = j.is_object() ? Integer(j, "PackID", path, 1, 1, B::kMaxPackId) : 1;
  // A kind not found in the default pack has a negative index; 0 stands in for it so that the
  // default stays inside the allowed range.
  int defaultIndex = index < 0 ? 0 : index;
  item.ItemIndex =
      j.is_object() ? Integer(j, "ItemIndex", path, defaultIndex, 0, B::kMaxItemIndex) : defaultIndex;
  // Pack 1 is the default pack, whose length is known here. An index into a higher pack is checked
  // against the general limit alone, and ItemReferance::Awake keeps the template's sprite when
  // that pack is not loaded.
  if (item.PackID == 1 && item.ItemIndex >= static_cast<int>(DefaultItemPack::Names().size()))
    Fail(At(path, "ItemIndex"), "lies beyond pack 1");
  return item;
}

// A position has no default, so the (0, 0) passed as fallback is never used: a missing member has
// already failed.
Vector2 Position(const Json& j, const std::string& path) {
  if (!j.contains("position")) Fail(At(path, "position"), "is missing");
  auto p = Floats<2>(j, "position", path, {0, 0}, Within(B::kMaxCoordinate));
  return {p[0], p[1]};
}

// Besides single values, this refuses combinations that contradict each other, such as a closed
// curtain on a frame without one. Each such test comes after the flags it compares have been read.
FrameDef ParseFrame(const Json& j, const std::string& path, size_t index, const DragSettings& drag) {
  ExpectObject(j, path);
  CheckKeys(j, path,
            {"name", "position", "itemPositionOffset", "isFrameBlocked", "lockedCount", "isFrameCurtain",
             "isDefaultCurtainClose", "isMoveHorizontal", "isMoveVertical", "moveSpeed", "startPositionX",
             "endPositionX", "isFrameDistroy", "layers"});
  FrameDef f;
  f.name = Textual(j, "name", path, "Frame" + std::to_string(index));
  f.position = Position(j, path);
  f.itemPositionOffset = Number(j, "itemPositionOffset", path, f.itemPositionOffset, Within(B::kMaxOffset));
  f.isFrameBlocked = Flag(j, "isFrameBlocked", path, false);
  f.lockedCount = Integer(j, "lockedCount", path, 0, 0, B::kMaxLockedCount);
  // The general range allows 0 because an unblocked frame has no count to give; a blocked one
  // needs at least 1.
  if (f.isFrameBlocked && f.lockedCount < 1)
    Fail(At(path, "lockedCount"), "a chain-locked frame needs 1 or more");
  f.isFrameCurtain = Flag(j, "isFrameCurtain", path, false);
  f.isDefaultCurtainClose = Flag(j, "isDefaultCurtainClose", path, false);
  if (f.isDefaultCurtainClose && !f.isFrameCurtain)
    Fail(At(path, "isDefaultCurtainClose"), "only a curtain frame has a closed curtain");
  f.isMoveHorizontal = Flag(j, "isMoveHorizontal", path, false);
  f.isMoveVertical = Flag(j, "isMoveVertical", path, false);
  if (f.isMoveHorizontal && f.isMoveVertical) Fail(path, "a frame moves either horizontally or vertically");
  f.moveSpeed = Number(j, "moveSpeed", path, f.moveSpeed, UpTo(B::kMaxSpeed));
  f.startPositionX = Number(j, "startPositionX", path, f.startPositionX, Within(B::kMaxCoordinate));
  f.endPositionX = Number(j, "endPositionX", path, f.endPositionX, Within(B::kMaxCoordinate));
  f.isFrameDistroy = Flag(j, "isFrameDistroy", path, false);
  if (f.isFrameDistroy && (f.isMoveHorizontal || f.isMoveVertical))
    Fail(At(path, "isFrameDistroy"), "a falling frame cannot also be a mover");
  std::string lp = At(path, "layers");
  if (!j.contains("layers")) Fail(lp, "is missing (use null for a frame without a stack)");
  const Json& layers = j["layers"];
  // A null means no stack at all, and Place then creates no FrameItemList. An empty array is
  // different: the frame gets a stack that holds no layers.
  if (layers.is_null()) {
    f.hasStack = false;
    return f;
  }
  if (!layers.is_array()) Fail(lp, "must be an array of layers, front first");
  AtMost(layers, B::kMaxLayers, lp, "layers");
  for (size_t l = 0; l < layers.size(); ++l) {
    std::string p = At(lp, l);
    const Json& layer = layers[l];
    if (!layer.is_array() || layer.size() != 3)
      Fail(p, "a layer has exactly three entries (an item or null)");
    // Entry c stays in column c, and a null leaves that entry unset without moving the others:
    // [null, "x", null] puts its item in the middle.
    std::array<std::optional<ItemDef>, 3> row;
    for (size_t c = 0; c < 3; ++c)
      if (!layer[c].is_null()) row[c] = ParseItem(layer[c], At(p, c), drag);
    f.layers.push_back(std::move(row));
  }
  return f;
}

// Follows ParseFrame's pattern, but a bucket holds a flat pile with the top item first, and its
// members are named StartPosition and EndPosition without an axis.
BucketDef ParseBucket(const Json& j, const std::string& path, size_t index, const DragSettings& drag) {
  ExpectObject(j, path);
  CheckKeys(j, path,
            {"name", "position", "counter", "itemPositionOffset", "isMoveHorizontal", "isMoveVertical",
             "moveSpeed", "StartPosition", "EndPosition", "items"});
  BucketDef b;
  b.name = Textual(j, "name", path, "Bucket" + std::to_string(index));
  b.position = Position(j, path);
  b.counter = Flag(j, "counter", path, true);
  b.itemPositionOffset = Number(j, "itemPositionOffset", path, b.itemPositionOffset, Within(B::kMaxOffset));
  b.isMoveHorizontal = Flag(j, "isMoveHorizontal", path, false);
  b.isMoveVertical = Flag(j, "isMoveVertical", path, false);
  if (b.isMoveHorizontal && b.isMoveVertical) Fail(path, "a bucket moves either horizontally or vertically");
  // Buckets have always taken any speed; only its size is capped.
  b.moveSpeed = Number(j, "moveSpeed", path, b.moveSpeed, Within(B::kMaxSpeed));
  b.StartPosition = Number(j, "StartPosition", path, b.StartPosition, Within(B::kMaxCoordinate));
  b.EndPosition = Number(j, "EndPosition", path, b.EndPosition, Within(B::kMaxCoordinate));
  std::string ip = At(path, "items");
  // The member is required, yet an empty array is accepted; ItemBucket::Start then shows the
  // closed box from the outset.
  if (!j.contains("items") || !j["items"].is_array()) Fail(ip, "must be an array of items, top first");
  const Json& items = j["items"];
  AtMost(items, B::kMaxBucketItems, ip, "items");
  for (size_t i = 0; i < items.size(); ++i) {
    // The pile has no columns to keep in line, so a null would carry no meaning and is an error
    // here, unlike in a frame's layer.
    if (items[i].is_null()) Fail(At(ip, i), "a pile has no empty places");
    b.items.push_back(ParseItem(items[i], At(ip, i), drag));
  }
  return b;
}

// The winning line: [fromFrame, fromColumn, toFrame, toColumn] per move, or [bucket, toFrame,
// toColumn] for a move from a bucket's top. Numbers must name the level's own frames and buckets;
// whether the line wins is for the level's maker to prove, not for the loader.
std::vector<ProofMove> ParseProof(const Json& list, const LevelTemplate& level) {
  if (!list.is_array()) Fail("/proof", "must be an array of moves");
  AtMost(list, B::kMaxProofMoves, "/proof", "moves");
  // ParseLevel must have filled in frames and buckets before this runs. It has also made sure of
  // at least one frame, so frames - 1 is a valid upper bound; buckets may be 0 and is tested
  // below.
  const int frames = static_cast<int>(level.frames.size()), buckets = static_cast<int>(level.buckets.size());
  std::vector<ProofMove> moves;
  moves.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    const Json& m = list[i];
    std::string mp = At("/proof", i);
    if (!m.is_array() || (m.size() != 3 && m.size() != 4))
      Fail(mp, "must be [fromFrame, fromColumn, toFrame, toColumn] or [bucket, toFrame, toColumn]");
    ProofMove move;
    // Walks both forms with one index. [0, 2, 1, 1] reads as frame 0, column 2 to frame 1, column
    // 1; [0, 2, 1] reads as bucket 0 to frame 2, column 1. The comma operator finishes the read
    // and its error path before k moves on.
    size_t k = 0;
    if (m.size() == 4) {
      move.fromFrame = IntegerValue(m[k], At(mp, k), 0, frames - 1), ++k;
      move.fromColumn = IntegerValue(m[k], At(mp, k), 0, 2), ++k;
    } else {
      // Must come before the read below: with no buckets the upper bound would be -1, which
      // IntegerValue cannot handle.
      if (buckets == 0) Fail(mp, "the level has no bucket to move from");
      move.fromBucket = IntegerValue(m[k], At(mp, k), 0, buckets - 1), ++k;
    }
    move.toFrame = IntegerValue(m[k], At(mp, k), 0, frames - 1), ++k;
    move.toColumn = IntegerValue(m[k], At(mp, k), 0, 2);
    moves.push_back(move);
  }
  return moves;
}

// Reads the members in an order set by what depends on what, not by their order in the file:
// format and version first, then the drag defaults, then frames and buckets, and last the checks
// that need the whole level.
LevelTemplate ParseLevel(const Json& j) {
  ExpectObject(j, "");
  if (!j.contains("format") || j["format"] != "shelfwise-level")
    Fail("/format", "must be \"shelfwise-level\"");
  if (!j.contains("version") || !j["version"].is_number_integer()) Fail("/version", "must be a whole number");
  // Compared unnarrowed, so 4294967297 is not read as version 1.
  const Json& version = j["version"];
  if (version != LevelTemplate::kVersion)
    Fail("/version", "unsupported version " + version.dump() + " (this build reads version " +
                         std::to_string(LevelTemplate::kVersion) + ")");
  // Runs after the version test, so a file of another version is reported as such and not as
  // having an unknown member.
  CheckKeys(j, "", {"format", "version", "name", "LevelData", "drag", "floor", "frames", "buckets", "proof"});
  LevelTemplate level;
  level.name = Textual(j, "name", "", "");
  if (j.contains("LevelData")) {
    const Json& d = j["LevelData"];
    ExpectObject(d, "/LevelData");
    CheckKeys(d, "/LevelData", {"Level_Complete_Time_Second", "Level_Type", "viewWidth"});
    level.Level_Complete_Time_Second =
        Number(d, "Level_Complete_Time_Second", "/LevelData", 120, UpTo(B::kMaxSeconds));
    // The range check lets 0 through, but a timer has to start above it.
    if (!(level.Level_Complete_Time_Second > 0))
      Fail("/LevelData/Level_Complete_Time_Second", "must be above 0");
    level.Level_Type = Integer(d, "Level_Type", "/LevelData", 0, 0, B::kMaxLevelType);
    level.viewWidth = Number(d, "viewWidth", "/LevelData", 0, UpTo(20));
    // The range check has already refused negative values and those above 20; this closes the gap
    // between 0 and 3, so 2.5 fails here while 0 passes.
    if (level.viewWidth != 0 && !(level.viewWidth >= 3 && level.viewWidth <= 20))
      Fail("/LevelData/viewWidth", "must be 0 (the scene's own) or from 3 to 20 world units");
  }
  // Has to precede the frames and buckets, since each item starts from a copy of level.drag as it
  // stands when the item is parsed.
  if (j.contains("drag")) ParseDrag(j["drag"], "/drag", level.drag);
  if (j.contains("floor")) {
    const Json& f = j["floor"];
    ExpectObject(f, "/floor");
    CheckKeys(f, "/floor", {"y"});
    if (!f.contains("y")) Fail("/floor/y", "is missing");
    // Setting the optional is what marks the floor as present, so a floor at y 0 counts as one.
    level.floorY = Number(f, "y", "/floor", 0, Within(B::kMaxCoordinate));
  }
  if (!j.contains("frames") || !j["frames"].is_array() || j["frames"].empty())
    Fail("/frames", "must be an array of at least one frame");
  AtMost(j["frames"], B::kMaxFrames, "/frames", "frames");
  for (size_t i = 0; i < j["frames"].size(); ++i)
    level.frames.push_back(ParseFrame(j["frames"][i], At("/frames", i), i, level.drag));
  if (j.contains("buckets")) {
    if (!j["buckets"].is_array()) Fail("/buckets", "must be an array");
    AtMost(j["buckets"], B::kMaxBuckets, "/buckets", "buckets");
    for (size_t i = 0; i < j["buckets"].size(); ++i)
      level.buckets.push_back(ParseBucket(j["buckets"][i], At("/buckets", i), i, level.drag));
  }
  // Comes after frames and buckets because the moves are checked against their counts.
  if (j.contains("proof")) level.proof = ParseProof(j["proof"], level);
  bool falling = false;
  for (auto& f : level.frames) falling = falling || f.isFrameDistroy;
  // Tests whether a floor was given, not its height.
  if (falling && !level.floorY) Fail("/floor", "a level with falling frames needs a floor marker");
  // The earlier limits apply to single lists; many lists within their own limits can still add up
  // to too many items.
  if (level.ItemCount() > B::kMaxItems)
    Fail("/", "too many items: " + std::to_string(level.ItemCount()) + " (allowed up to " +
                  std::to_string(B::kMaxItems) + ")");
  return level;
}

// ---------------------------------------------------------------- placement

GameObject* MakeItem(const ItemDef& def, Transform* parent) {
  // The parent is expected to be inactive, as it is under Place. ItemReferance::Awake reads
  // PackID, ItemIndex and isHiddenItem, which are set here only after the component has been
  // added.
  auto* go = GameObject::Create(def.Kind(), parent);
  auto* r = go->AddComponent<SpriteRenderer>();
  r->sprite = DefaultItemPack::Get(def.sprite);
  r->sortingOrder = 12;
  auto* col = go->AddComponent<BoxCollider2D>();
  col->size = {BoardTheme::kItemTouchSize, BoardTheme::kItemTouchSize};
  if (def.isHiddenItem) {
    auto* maskGo = GameObject::Create("Mask", &go->transform());
    auto* m = maskGo->AddComponent<SpriteMask>();
    m->sprite = DefaultItemPack::Get(def.mask);
    // Limits the mask to draw orders from 0 to 12, the upper end being the order the item itself
    // starts with.
    m->isCustomRangeActive = true;
    m->frontSortingOrder = 12;
    m->backSortingOrder = 0;
  }
  // "hit": a matched item flashes warm while it shrinks away.
  go->AddComponent<Animator>()->AddState("hit", MatchTiming::kShrink, false, [](GameObject& g, float t) {
    auto* pic = g.GetComponent<SpriteRenderer>();
    if (!pic) return;
    // Half a sine wave, so the tint rises and fades within one run. At t 0.5 k is 0.45, giving
    // green 0.73 and blue 0.55 with red at 1; at t 0 and 1 the colour is back to white. Alpha is
    // passed through untouched.
    float k = 0.45f * std::sin(3.14159265f * std::clamp(t, 0.f, 1.f));
    pic->color = {1, 1 - 0.6f * k, 1 - k, pic->color.a};
  });
  auto* ir = go->AddComponent<ItemReferance>();
  ir->PackID = def.PackID;
  ir->ItemIndex = def.ItemIndex;
  ir->isHiddenItem = def.isHiddenItem;
  ir->isRopeLock = def.isRopeLock;
  auto* d = go->AddComponent<DragAndDrop>();
  const DragSettings& s = def.drag;
  d->DropRadius = s.DropRadius;
  d->FollowSmoothness = s.FollowSmoothness;
  d->speed = s.speed;
  d->DropScale = s.DropScale;
  d->DropRotation = s.DropRotation;
  d->startPoxX = s.startPoxX;
  d->startPoxY = s.startPoxY;
  d->whatOnRelease = s.whatOnRelease;
  // An item without clamp settings gets neither helper object, and its objectClamp stays unset.
  if (s.objectClamp) {
    auto* clampGo = GameObject::Create("Clamp", &go->transform());
    // The boundary marker hangs from the parent's root and not from the item, because as the
    // item's child it would move along with the drag it is meant to limit.
    auto* bound = GameObject::Create("Boundry", parent ? parent->root() : nullptr);
    bound->transform().SetPosition(s.objectClamp->center);
    auto* clamp = clampGo->AddComponent<ObjectClamp>();
    clamp->Boundry = bound;
    clamp->xRange = s.objectClamp->xRange;
    clamp->yRange = s.objectClamp->yRange;
    d->objectClamp = clamp;
  }
  return go;
}
}  // namespace

// Counts filled positions: a layer with one item and two nulls adds 1.
int LevelTemplate::ItemCount() const {
  int n = 0;
  for (auto& f : frames)
    for (auto& l : f.layers)
      for (auto& e : l) n += e ? 1 : 0;
  for (auto& b : buckets) n += static_cast<int>(b.items.size());
  return n;
}

// The result holds either a level or an error text. Nothing thrown as LevelError or std::exception
// leaves this function, and a failure is logged once, at the end.
LevelLoadResult LevelLoader::ParseText(const std::string& text, const std::string& fileName) {
  LevelLoadResult out;
  try {
    JsonLimits limits;
    limits.maxBytes = LevelBounds::kMaxFileBytes;
    std::string reason;
    auto j = ParseJsonChecked(text, &reason, limits);
    if (!j) Fail("/", reason);
    LevelTemplate level = ParseLevel(*j);
    level.file = fileName;
    // Every kind should come in threes, or the level cannot be cleared.
    std::map<std::string, int> kinds;
    for (auto& f : level.frames)
      for (auto& l : f.layers)
        for (auto& e : l)
          if (e) ++kinds[e->Kind()];
    for (auto& b : level.buckets)
      for (auto& e : b.items) ++kinds[e.Kind()];
    // A kind that appears 4 or 5 times draws a warning, 3 or 6 times does not. It is no error: the
    // level is still returned.
    for (auto& [kind, n] : kinds)
      if (n % 3 != 0)
        Debug::LogWarning(fileName + ": '" + kind + "' appears " + std::to_string(n) +
                          " times; the level cannot be cleared");
    // Assigned last, so a failure at any earlier step leaves level empty, which is what the test
    // after the catch blocks looks at.
    out.level = std::move(level);
  } catch (const LevelError& e) {
    out.error = fileName + ": " + (e.path.empty() ? "/" : e.path) + ": " + e.reason;
  } catch (const std::exception& e) {
    // Exceptions from the libraries carry no place in the JSON, so they are reported against the
    // root.
    out.error = fileName + ": /: " + e.what();
  }
  if (!out.level) Debug::LogError(out.error);
  return out;
}

// Failures found here are logged by the lambda; once the text is handed on, ParseText does its own
// logging, so no failure is logged twice.
LevelLoadResult LevelLoader::LoadFile(const std::string& path) {
  auto fail = [&](const std::string& reason) {
    LevelLoadResult out;
    out.error = path + ": /: " + reason;
    Debug::LogError(out.error);
    return out;
  };
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot be read");
  // Never more than the cap is read, whatever the file holds.
  std::string text(LevelBounds::kMaxFileBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // The buffer has one byte more than the limit. A file of exactly the limit gives a count equal
  // to it and passes, while a larger one fills the extra byte and is refused below. A shorter file
  // puts the stream in a failed state, so the count is what matters and not the stream's state.
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > LevelBounds::kMaxFileBytes)
    return fail("the file is over the limit of " + std::to_string(LevelBounds::kMaxFileBytes) + " bytes");
  return ParseText(text, path);
}

// Builds one object tree per call and leaves the template unchanged, so the same template can be
// placed again. The returned root is already active.
GameObject* LevelLoader::Place(const LevelTemplate& level, Transform* parent) {
  auto* root = GameObject::Create(level.name.empty() ? "Level" : level.name, parent);
  root->SetActive(false);  // filled in full before anything wakes, as a template copy would be
  auto* data = root->AddComponent<LevelData>();
  data->Level_Complete_Time_Second = level.Level_Complete_Time_Second;
  data->Level_Type = level.Level_Type;
  data->viewWidth = level.viewWidth;
  auto* registry = root->AddComponent<DragAndDropObject>();
  // The model starts from the template itself. The frames and buckets created below are numbered
  // by their place in that template, and ItemDropSlot::OnDrop uses those numbers to describe a
  // move to the model.
  registry->StartModel(level);
  Transform* rt = &root->transform();

  if (level.floorY) {
    auto* marker = GameObject::Create("BottomMaxY", rt);
    marker->transform().SetPosition({0, *level.floorY, 0});
    // The marker is also handed to the board level when one is found near the root; without one it
    // just stays in the tree.
    if (BoardLevel* gm = SceneContext::Near<BoardLevel>(*root)) gm->BottomMaxY = marker;
  }

  for (auto& f : level.frames) {
    auto* frameGo = GameObject::Create(f.name, rt);
    frameGo->transform().SetPosition(f.position);
    auto* fr = frameGo->AddComponent<SpriteRenderer>();
    fr->sprite = BoardTheme::ShelfSprite();
    fr->drawMode = SpriteDrawMode::Sliced;
    fr->size = BoardTheme::kFrameSize;
    fr->sortingOrder = 5;
    std::array<Ref<GameObject>, 3> slots;
    for (int c = 0; c < 3; ++c) {
      auto* s = GameObject::Create("Slot" + std::to_string(c), &frameGo->transform());
      // c - 1 gives -1, 0 and 1, so the middle slot lies on the frame's centre line and the outer
      // two one spacing to either side.
      s->transform().SetLocalPosition({(c - 1) * BoardTheme::kSlotSpacing, BoardTheme::kSlotY, 0});
      auto* ds = s->AddComponent<ItemDropSlot>();
      ds->parentSlotIndex = c;
      slots[c] = s;
    }
    auto* board = GameObject::Create("ShelfBoard", &frameGo->transform());
    // The board's centre lies 0.03 above the lower edge of an item of kItemSize centred on the
    // slot. With a height of 0.14 its top reaches 0.1 above that edge, and order 13 draws it over
    // items at their starting order of 12.
    board->transform().SetLocalPosition({0, BoardTheme::kSlotY - DefaultItemPack::kItemSize / 2 + 0.03f, 0});
    auto* br = board->AddComponent<SpriteRenderer>();
    br->sprite = BoardTheme::ShelfBoardSprite();
    br->drawMode = SpriteDrawMode::Sliced;
    br->size = {BoardTheme::kFrameSize.x + 0.1f, 0.14f};
    br->sortingOrder = 13;
    BoardTheme::AddBackShelf(&frameGo->transform());
    // A soft shadow under the shelf, offset down and right.
    auto* shadow = GameObject::Create("Shadow", &frameGo->transform());
    shadow->transform().SetLocalPosition({0.05f, -0.09f, 0});
    auto* sr = shadow->AddComponent<SpriteRenderer>();
    sr->sprite = BoardTheme::ShadowSprite();
    sr->drawMode = SpriteDrawMode::Sliced;
    sr->size = {BoardTheme::kFrameSize.x + 0.08f, BoardTheme::kFrameSize.y + 0.04f};
    // One below the frame's 5, so the shelf covers all of the shadow but its offset rim.
    sr->sortingOrder = 4;
    if (f.isFrameDistroy) {
      auto* body = frameGo->AddComponent<RigidBody2D>();
      body->freezeRotation = true;
      // With no gravity the body does not start falling when the level wakes.
      body->gravityScale = 0;
      auto* col = frameGo->AddComponent<BoxCollider2D>();
      col->size = BoardTheme::kFrameSize;
      frameGo->AddComponent<FrameLocked>();
    }
    auto* frame = frameGo->AddComponent<FrameMatch3>();
    // The distance from the start of the vector is the frame's index, 2 for the third frame. This
    // works because f is a reference into level.frames; with a loop over copies the subtraction
    // would be meaningless. ParseProof's frame numbers count the same way.
    frame->modelIndex = static_cast<int>(&f - level.frames.data());
    registry->placedFrames.push_back(frame);
    frame->frameSlot = slots;
    frame->isFrameBlocked = f.isFrameBlocked;
    frame->lockedCount = f.lockedCount;
    frame->isFrameCurtain = f.isFrameCurtain;
    frame->isDefaultCurtainClose = f.isDefaultCurtainClose;
    frame->isMoveHorizontal = f.isMoveHorizontal;
    frame->isMoveVertical = f.isMoveVertical;
    frame->moveSpeed = f.moveSpeed;
    frame->startPositionX = f.startPositionX;
    frame->endPositionX = f.endPositionX;
    frame->isFrameDistroy = f.isFrameDistroy;
    // frameItemList stays unset for such a frame, which is why ItemDropSlot::OnDrop tests it
    // before each use.
    if (!f.hasStack) continue;

    // The stack is a sibling of its frame under the level root, so it needs the frame's position
    // set on it as well.
    auto* stackGo = GameObject::Create(f.name + "Stack", rt);
    stackGo->transform().SetPosition(f.position);
    auto* stack = stackGo->AddComponent<FrameItemList>();
    stack->itemPositionOffset = f.itemPositionOffset;
    for (auto& layer : f.layers) {
      ItemList list;
      for (auto& e : layer) {
        // An empty position still gets an entry, as entry c belongs to column c; skipping it would
        // shift later items into the wrong column.
        if (!e) {
          list.item.emplace_back();
          continue;
        }
        GameObject* item = MakeItem(*e, &stackGo->transform());
        list.item.emplace_back(item->GetComponent<ItemReferance>());
      }
      stack->itemStack.push_back(std::move(list));
    }
    frame->frameItemList = stack;
  }

  for (auto& b : level.buckets) {
    auto* bucketGo = GameObject::Create(b.name, rt);
    bucketGo->transform().SetPosition(b.position);
    auto* r = bucketGo->AddComponent<SpriteRenderer>();
    r->sprite = DefaultItemPack::Get("box");
    r->sortingOrder = 5;
    // Children inherit this scale, so the ones below either set world positions or undo it.
    bucketGo->transform().SetLocalScale({1.6f, 1.6f, 1});
    auto* spot = GameObject::Create("ItemSlot", &bucketGo->transform());
    // A world position, so the spot is 0.35 above the bucket's centre; as a local offset the same
    // number would be enlarged to 0.56.
    spot->transform().SetPosition({b.position.x, b.position.y + 0.35f, 0});
    auto* close = GameObject::Create("Box_1_Close", &bucketGo->transform());
    // No picture is set here: ItemBucket::Start fills it in from the board level and shows it only
    // while the pile is empty.
    close->AddComponent<SpriteRenderer>()->sortingOrder = 14;
    auto* bucket = bucketGo->AddComponent<ItemBucket>();
    // Found by pointer distance, as for the frames, so b must stay a reference into level.buckets.
    bucket->modelIndex = static_cast<int>(&b - level.buckets.data());
    registry->placedBuckets.push_back(bucket);
    bucket->itemSlot = spot;
    bucket->box_1_close = close;
    bucket->itemPositionOffset = b.itemPositionOffset;
    bucket->isMoveHorizontal = b.isMoveHorizontal;
    bucket->isMoveVertical = b.isMoveVertical;
    bucket->moveSpeed = b.moveSpeed;
    bucket->StartPosition = b.StartPosition;
    bucket->EndPosition = b.EndPosition;
    // Leaving itemCountText unset does more than drop the number: ItemBucket::Start then also
    // picks the other box picture.
    if (b.counter) {
      auto* t = GameObject::Create("Count", &bucketGo->transform());
      t->transform().SetPosition({b.position.x, b.position.y - 0.3f, 0});
      // Cancels the bucket's scale: 1.6 times 1/1.6 is 1, so the text shows at its own size.
      t->transform().SetLocalScale({1 / 1.6f, 1 / 1.6f, 1});
      auto* text = t->AddComponent<Text>();
      text->fontSize = 32;
      text->color = Color::white();
      text->outlineColor = {0.3f, 0.18f, 0.05f, 1};
      text->outlineWidth = 2;
      text->sortingOrder = 15;
      bucket->itemCountText = text;
    }
    // Placed under the level root and not under the bucket, so the items keep their own size
    // instead of growing by 1.6. ItemBucket moves this object itself when the bucket is a mover.
    auto* pileGo = GameObject::Create(b.name + "Items", rt);
    pileGo->transform().SetPosition(b.position);
    auto* pile = pileGo->AddComponent<BucketItemList>();
    for (auto& e : b.items) {
      GameObject* item = MakeItem(e, &pileGo->transform());
      // Keeps the file's order, top first, which ItemBucket relies on when it takes the front
      // entry as the pickable one.
      pile->bucketItems.emplace_back(item->GetComponent<ItemReferance>());
    }
    bucket->bucketItemsList = pile;
  }
  // Has to stay the last step: the components' wake-up code reads fields and links that are
  // complete only now, such as bucketItemsList in ItemBucket::Start.
  root->SetActive(true);
  return root;
}

}  // namespace sw
