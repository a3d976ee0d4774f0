#pragma once
// The board's built-in look: shelf frames, the chain lock, curtain and rope overlays, coins and the
// match effect. Installed on the gameplay scene's level controller; the pools take their templates.
#include "board/Palette.h"
#include "platform/GameObject.h"
#include "platform/Render.h"

namespace sw {

class BoardLevel;

struct BoardTheme {
  static constexpr float kSlotSpacing = 0.68f;  // between slot centres
  static constexpr float kSlotY = 0.04f;        // slot height above the frame's centre
  static constexpr Vector2 kFrameSize{2.2f, 0.9f};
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
};

}  // namespace sw
