#pragma once
// The level format (docs/level-format.md): a versioned JSON level template, read into a LevelTemplate
// and placed as the level's scene objects with the board's components. A file with any error loads
// nothing: the error names the file, the JSON path and the reason.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "board/BoardTheme.h"
#include "board/DragAndDrop.h"
#include "platform/Math.h"

namespace sw {

class GameObject;
class Transform;

struct ClampDef {
  Vector2 center;
  float xRange = 0, yRange = 0;
};

// DragAndDrop template values; level-wide defaults that an item may override.
struct DragSettings {
  float DropRadius = 0.4f;
  float FollowSmoothness = 50;
  float speed = 0.3f;
  Vector3 DropScale{1, 1, 1};
  Vector3 DropRotation;
  float startPoxX = 0, startPoxY = 0;
  WhatOnRelease whatOnRelease = WhatOnRelease::BackToPosition;
  std::optional<ClampDef> objectClamp;
};

struct ItemDef {
  std::string sprite;  // the template's picture, a name of the built-in pack
  std::string mask;    // identity picture of a hidden item
  int PackID = 1;
  int ItemIndex = 0;
  bool isHiddenItem = false;
  bool isRopeLock = false;
  DragSettings drag;
  std::string Kind() const { return isHiddenItem ? mask : sprite; }
};

struct FrameDef {
  std::string name;
  Vector2 position;
  float itemPositionOffset = BoardTheme::kBackRowRise;  // the waiting row above the slots
  bool isFrameBlocked = false;
  int lockedCount = 0;
  bool isFrameCurtain = false, isDefaultCurtainClose = false;
  bool isMoveHorizontal = false, isMoveVertical = false;
  float moveSpeed = 0.3f;
  float startPositionX = 0, endPositionX = 5;
  bool isFrameDistroy = false;
  bool hasStack = true;                                       // "layers": null gives a frame without a stack
  std::vector<std::array<std::optional<ItemDef>, 3>> layers;  // front first
};

struct BucketDef {
  std::string name;
  Vector2 position;
  bool counter = true;
  float itemPositionOffset = -0.1f;
  bool isMoveHorizontal = false, isMoveVertical = false;
  float moveSpeed = 0.3f;
  float StartPosition = 0, EndPosition = 5;
  std::vector<ItemDef> items;  // top first
};

// One move of a level's winning line: the front item of (fromFrame, fromColumn), or the top of
// fromBucket, into the slot (toFrame, toColumn). Frame and bucket numbers follow the level file.
struct ProofMove {
  int fromFrame = -1, fromColumn = -1, fromBucket = -1;
  int toFrame = -1, toColumn = -1;
  bool operator==(const ProofMove&) const = default;
};

struct LevelTemplate {
  static constexpr int kVersion = 1;
  std::string file;
  std::string name;
  float Level_Complete_Time_Second = 120;
  int Level_Type = 0;
  float viewWidth = 0;  // world width the camera shows while the level is played; 0: the scene's own
  DragSettings drag;
  std::optional<float> floorY;  // height marker of the floor for falling frames
  std::vector<FrameDef> frames;
  std::vector<BucketDef> buckets;
  std::vector<ProofMove> proof;  // the line that wins the level, as its maker proved it (may be empty)
  int ItemCount() const;
};

// What a level may hold. The sample and generated levels use a small part of each range (at most 9
// frames, 6 layers, 129 items, positions within ±5); the caps keep a hostile or broken file from
// wrapping numbers, sending bodies to infinity or building a board too big to update.
struct LevelBounds {
  static constexpr size_t kMaxFileBytes = 1u << 20;
  static constexpr size_t kMaxFrames = 50;
  static constexpr size_t kMaxLayers = 50;  // per frame
  static constexpr size_t kMaxBuckets = 20;
  static constexpr size_t kMaxBucketItems = 300;  // per bucket
  static constexpr int kMaxItems = 1000;          // on the whole board
  static constexpr double kMaxSeconds = 86400;    // the level timer: one day
  static constexpr int kMaxLevelType = 1000;
  static constexpr double kMaxCoordinate = 1000;  // world units, either way from the origin
  static constexpr double kMaxOffset = 10;        // itemPositionOffset, either way
  static constexpr double kMaxSpeed = 100;        // moveSpeed, world units per second
  static constexpr int kMaxLockedCount = 1000;
  static constexpr double kMaxScale = 100;       // DropScale, either way
  static constexpr double kMaxRotation = 360;    // DropRotation, degrees either way
  static constexpr double kMaxDragRate = 10000;  // DropRadius, FollowSmoothness, speed
  static constexpr int kMaxPackId = 1000;
  static constexpr int kMaxItemIndex = 100000;
  static constexpr size_t kMaxProofMoves = 4000;  // a line needs at most about twice the items
};

struct LevelLoadResult {
  std::optional<LevelTemplate> level;
  std::string error;  // "<file>: <json path>: <reason>" when level is empty
};

class LevelLoader {
 public:
  // Reads a level file; errors are logged and returned.
  static LevelLoadResult LoadFile(const std::string& path);
  // Reads level JSON text; fileName names it in errors.
  static LevelLoadResult ParseText(const std::string& text, const std::string& fileName);
  // Builds the level copy under parent: root with LevelData and the registry, frames, stacks, items,
  // buckets and the floor marker. Frames and items start on the next update.
  static GameObject* Place(const LevelTemplate& level, Transform* parent);
};

}  // namespace sw
