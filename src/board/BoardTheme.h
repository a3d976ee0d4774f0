#pragma once
// The board's built-in look: shelf frames, the chain lock, curtain and rope overlays, coins and the
// match effect. Installed on the gameplay scene's level controller; the pools take their templates.
#include "board/DefaultItemPack.h"
#include "board/Palette.h"
#include "platform/GameObject.h"
#include "platform/Render.h"

namespace sw {

class BoardLevel;

struct BoardTheme {
  // A shelf holds two rows inside its frame: the front row on the shelf board, and the waiting layer
  // small and dark on a ledge in the shadowed back of the shelf above it. Every item picture lies
  // inside the frame (falling shelves stack frame on frame) and inside its slot's pitch, and no waiting
  // item is drawn where a front item stands.
  static constexpr float kSlotSpacing = 0.68f;  // between slot centres: the pitch of an item picture
  static constexpr float kSlotY = -0.15f;       // slot (front row) height above the frame's centre
  static constexpr Vector2 kFrameSize{2.2f, 0.9f};
  static constexpr float kBackItemSize = 0.28f;  // world size of a waiting item's picture
  static constexpr float kBackScale = kBackItemSize / DefaultItemPack::kItemSize;
  // The waiting row's centre above the slots: its pictures end at the frame's top, over the front row.
  static constexpr float kBackRowRise = kFrameSize.y / 2 - 0.01f - kBackItemSize / 2 - kSlotY;
  static constexpr float kItemTouchSize = 0.62f;  // an item's touch target, a little over its picture
  static constexpr Color kStackTint = Palette::kStackTint;  // items behind the front row

  // The pooled pictures' templates: a coin, the match burst and the magic wand's trail.
  struct PoolPictures {
    Prefab coin, matchEffect, magicTrail;
  };

  // Sets the theme resources of the level controller.
  static void Install(BoardLevel* level);
  static PoolPictures PoolTemplates();
  static SpritePtr ShelfSprite();
  static SpritePtr ShelfBoardSprite();
  static SpritePtr ShadowSprite();  // soft dark blot under shelves and boxes
  // The back of a shelf under its frame object: a shadowed recess over the front row and the ledge
  // the waiting row stands on.
  static void AddBackShelf(Transform* frame);
};

}  // namespace sw
