/*
 * Draws the board's look in code and hands it over as sprites and prefab functions. Install fills
 * a level controller's theme fields and PoolTemplates returns the pooled pictures; both hand out
 * lambdas, so an overlay or effect is built only when one is called with a parent. Picture and
 * Sliced make the single sprites these are composed of. The shelf, shelf board and shadow sprites
 * live in function statics, made on first use and shared afterwards.
 */
#include "board/BoardTheme.h"

#include <algorithm>
#include <cmath>

#include "board/BoardLevel.h"
#include "board/DefaultItemPack.h"
#include "board/FrameSpecials.h"
#include "board/Palette.h"
#include "board/SortingOrders.h"
#include "platform/Animator.h"
#include "platform/Physics2D.h"
#include "platform/Tween.h"

namespace sw {
namespace {

// A positive size is the wanted width in the parent's units: the scale is size over the sprite's
// own width, applied to both axes, so a sprite 2 wide asked for at 0.5 gets 0.25. With size 0 or a
// null sprite the scale is left alone.
GameObject* Picture(const char* name, Transform* parent, SpritePtr sprite, int order, float size = 0) {
  auto* go = GameObject::Create(name, parent);
  auto* r = go->AddComponent<SpriteRenderer>();
  r->sprite = std::move(sprite);
  r->sortingOrder = order;
  if (size > 0 && r->sprite) {
    float k = size / std::max(r->sprite->size().x, 1e-3f);
    go->transform().SetLocalScale({k, k, 1});
  }
  return go;
}

// The size goes to the renderer and not to the transform, so the sliced borders keep their
// thickness and children are not scaled along.
GameObject* Sliced(const char* name, Transform* parent, SpritePtr sprite, Vector2 size, int order) {
  auto* go = GameObject::Create(name, parent);
  auto* r = go->AddComponent<SpriteRenderer>();
  r->sprite = std::move(sprite);
  r->drawMode = SpriteDrawMode::Sliced;
  r->size = size;
  r->sortingOrder = order;
  return go;
}
}  // namespace

SpritePtr BoardTheme::ShelfSprite() {
  static SpritePtr s = [] {
    auto p =
        Sprite::RoundedRect("Frame_1", 96, 64, 16, Palette::kShelfWood, Palette::kShelfWoodDark, 4, true);
    // The border of 20 is wider than the corner radius of 16, so slicing stretches only the
    // straight middle and the corners stay round.
    p->borderLeft = p->borderRight = p->borderTop = p->borderBottom = 20;
    return p;
  }();
  return s;
}

SpritePtr BoardTheme::ShelfBoardSprite() {
  static SpritePtr s = [] {
    auto p = Sprite::RoundedRect("ShelfBoard", 64, 24, 8, {0.62f, 0.40f, 0.22f, 1}, Palette::kShelfWoodDark,
                                 3, true);
    p->borderLeft = p->borderRight = p->borderTop = p->borderBottom = 10;
    return p;
  }();
  return s;
}

SpritePtr BoardTheme::ShadowSprite() {
  static SpritePtr s = [] {
    auto p = Sprite::RoundedRect("shadow", 96, 64, 22, {0.35f, 0.2f, 0.08f, 0.22f});
    p->borderLeft = p->borderRight = p->borderTop = p->borderBottom = 24;
    return p;
  }();
  return s;
}

void BoardTheme::AddBackShelf(Transform* frame) {
  static SpritePtr recess = [] {
    auto p = Sprite::RoundedRect("ShelfRecess", 64, 32, 8, Palette::kShelfRecess, Color::clear(), 0, true);
    p->borderLeft = p->borderRight = p->borderTop = p->borderBottom = 10;
    return p;
  }();
  static SpritePtr ledge = [] {
    auto p = Sprite::RoundedRect("ShelfLedge", 32, 12, 4, Palette::kShelfLedge);
    p->borderLeft = p->borderRight = p->borderTop = p->borderBottom = 5;
    return p;
  }();
  // Bottom edge of the waiting row: -0.15 + 0.45 - 0.14 = 0.16 above the frame's centre. With top
  // at 0.42 the recess is 0.26 high and centred at 0.29.
  const float rowBottom = kSlotY + kBackRowRise - kBackItemSize / 2;
  const float top = kFrameSize.y / 2 - 0.03f;
  // Drawn over the frame's picture (same order, made after it), under every item.
  auto* back =
      Sliced("ShelfRecess", frame, recess, {kFrameSize.x - 0.16f, top - rowBottom}, SortingOrder::kShelf);
  back->transform().SetLocalPosition({0, (top + rowBottom) / 2, 0});
  // Over the waiting row's feet, as the shelf board is over the front row's.
  auto* lip = Sliced("ShelfLedge", frame, ledge, {kFrameSize.x - 0.12f, 0.05f}, SortingOrder::kShelfBoard);
  // The ledge is 0.05 high around 0.18, so it spans 0.155 to 0.205 and covers the lowest 0.045 of
  // the waiting pictures.
  lip->transform().SetLocalPosition({0, rowBottom + 0.02f, 0});
}

void BoardTheme::Install(BoardLevel* gm) {
  if (gm) {
    gm->Frame_1 = ShelfSprite();
    gm->Box_1 = DefaultItemPack::Get("box");
    gm->Box_2 = DefaultItemPack::Get("box");
    gm->Box_1_Close = Sprite::RoundedRect("Box_1_Close", 64, 64, 10, {0.55f, 0.36f, 0.2f, 1},
                                          Palette::kShelfWoodDark, 4, true);
    gm->stackItemColor = kStackTint;

    gm->FrameCurtain = [](Transform* parent) {
      // Two drapes that slide in from the shelf's sides and meet in the middle, under a rail.
      auto* root = GameObject::Create("FrameCurtain", parent);
      auto drape = Sprite::RoundedRect("curtain", 64, 96, 14, {0.80f, 0.20f, 0.26f, 1},
                                       {0.48f, 0.08f, 0.14f, 1}, 4, true);
      // Slightly larger than the frame: each drape is 1.14 wide and 0.98 high, so a closed pair
      // covers the 2.2 by 0.9 shelf with a margin.
      float halfW = kFrameSize.x / 2 + 0.04f, h = kFrameSize.y + 0.08f;
      Ref<GameObject> sides[2];
      for (int i = 0; i < 2; ++i) {
        // Each drape's pivot object sits at the shelf edge so scaling x opens it towards the edge.
        auto* pivot = GameObject::Create(i == 0 ? "DrapeLeft" : "DrapeRight", &root->transform());
        pivot->transform().SetLocalPosition({i == 0 ? -halfW : halfW, 0, 0});
        auto* cloth = Sliced("Cloth", &pivot->transform(), drape, {halfW, h}, SortingOrder::kCover);
        // Moves the cloth half its width inwards, which puts its outer edge on the pivot: the left
        // one spans -1.14 to 0, and at an x scale of 0.5 it spans -1.14 to -0.57.
        cloth->transform().SetLocalPosition({(i == 0 ? 1 : -1) * halfW / 2, 0, 0});
        for (int fold = -1; fold <= 1; ++fold) {
          auto* line = Sliced("Fold", &cloth->transform(),
                              Sprite::RoundedRect("fold", 8, 64, 3, {0.6f, 0.1f, 0.17f, 0.7f}),
                              {0.04f, h - 0.14f}, SortingOrder::kCoverDetail);
          line->transform().SetLocalPosition({fold * halfW * 0.28f, 0, 0});
        }
        sides[i] = pivot;
      }
      // The rail hangs on the root, not on a pivot, so it keeps its width while the drapes move.
      auto* rail = Sliced("Rail", &root->transform(), ShelfBoardSprite(), {kFrameSize.x + 0.2f, 0.14f},
                          SortingOrder::kCoverTop);
      rail->transform().SetLocalPosition({0, h / 2 + 0.02f, 0});
      auto pose = [sides](float open) {  // open: 0 closed .. 1 open
        for (auto& s : sides)
          if (s) {
            float k = std::max(0.f, 1 - open);
            // Only the drapes are switched off at zero width; the root stays active, so its
            // Animator can still play CurtainClose.
            s->SetActive(k > 0.001f);
            s->transform().SetLocalScale({k, 1, 1});
          }
      };
      auto* anim = root->AddComponent<Animator>();
      anim->AddState("CurtainOpen", 0.3f, false,
                     [pose](GameObject&, float t) { pose(Evaluate(Ease::InQuad, t)); });
      anim->AddState("CurtainClose", 0.3f, false,
                     [pose](GameObject&, float t) { pose(1 - Evaluate(Ease::OutQuad, t)); });
      // A new curtain starts open, with both drapes off, until a state is played.
      pose(1);
      return root;
    };
    gm->FrameChainLock = [](Transform* parent) {
      auto* root = GameObject::Create("FrameChainLock", parent);
      auto* lock = root->AddComponent<sw::FrameChainLock>();
      auto* veil = Sliced("Veil", &root->transform(),
                          Sprite::RoundedRect("veil", 64, 64, 14, {0.22f, 0.2f, 0.26f, 0.72f}), kFrameSize,
                          SortingOrder::kCover);
      for (int i = -1; i <= 1; i += 2) {
        auto* chain = Picture("Chain", &root->transform(), DefaultItemPack::Get("chains"),
                              SortingOrder::kCoverDetail, 0.7f);
        chain->transform().SetLocalPosition({0.62f * i, 0, 0});
      }
      auto* badge = Picture("Badge", &root->transform(), Sprite::Circle("badge", 64, {0.95f, 0.75f, 0.2f, 1}),
                            SortingOrder::kCoverTop, 0.5f);
      auto* textGo = GameObject::Create("Count", &badge->transform());
      auto* text = textGo->AddComponent<Text>();
      text->fontSize = 30;
      text->color = {0.3f, 0.18f, 0.05f, 1};
      text->sortingOrder = SortingOrder::kCoverText;
      // Cancels the scale Picture gave the badge: a badge scaled to 0.25 gets text at 4, so the
      // font size does not depend on the badge sprite's size.
      textGo->transform().SetLocalScale(
          {1 / badge->transform().localScale().x, 1 / badge->transform().localScale().y, 1});
      lock->textCounterMain = badge;
      lock->lockedMatchCountText = text;
      lock->frameUnlockEffect = [](Transform* p) {
        return Picture("UnlockEffect", p, DefaultItemPack::Get("collision"), SortingOrder::kEffect, 1.2f);
      };
      // Press target of the video offer, over the whole frame. It sits on the veil so a press picks
      // it by the veil's draw order, over the frame's items and slots behind it.
      veil->AddComponent<BoxCollider2D>()->size = kFrameSize;
      auto* offer = veil->AddComponent<FrameLocked>();
      // A small film clapper on the counter badge tells that a video opens the lock.
      auto* icon = Picture("VideoIcon", &root->transform(), Sprite::Emoji("video", "\xF0\x9F\x8E\xAC", 96),
                           SortingOrder::kCoverText, 0.3f);
      // Placed under the root rather than the badge, so the icon's size and this offset are free
      // of the badge's scale; it overlaps the badge's lower right edge.
      icon->transform().SetLocalPosition({0.27f, -0.2f, 0});
      offer->videoIcon = icon;
      return root;
    };
    gm->RopeLock = [](Transform* parent) {
      auto* root = GameObject::Create("RopeLock", parent);
      auto* rope = root->AddComponent<ObjectLockWithRope>();
      // The strands share one group object, so RopeTap turns all three together and leaves the
      // root unrotated.
      auto* group = GameObject::Create("Rope", &root->transform());
      auto strip =
          Sprite::RoundedRect("rope", 16, 64, 6, {0.72f, 0.55f, 0.3f, 1}, {0.4f, 0.28f, 0.12f, 1}, 2);
      Ref<SpriteRenderer> parts[3];
      for (int i = 0; i < 3; ++i) {
        auto* s = Sliced("Strand", &group->transform(), strip, {0.08f, 0.6f}, 12);
        s->transform().SetLocalPosition({-0.16f + 0.16f * i, 0, 0});
        s->transform().SetLocalRotation(i == 1 ? 0.f : (i == 0 ? 18.f : -18.f));
        parts[i] = s->GetComponent<SpriteRenderer>();
      }
      rope->lockRope = group;
      // "RopeTap": the rope shivers around its knot.
      group->AddComponent<Animator>()->AddState("RopeTap", 0.3f, false, [](GameObject& g, float t) {
        // Three full swings in 0.3 seconds, fading out: at t = 1/12 the angle is 14 * 1 * 11/12,
        // about 12.8 degrees, and at t = 1 it is 0, so the rope ends straight.
        g.transform().SetLocalRotation(14 * std::sin(t * 3 * 6.2831853f) * (1 - t));
      });
      rope->s_1 = parts[0];
      rope->s_2 = parts[1];
      rope->s_3 = parts[2];
      rope->distroyRope = [](Transform* p) {
        return Picture("RopeBreak", p, DefaultItemPack::Get("knot"), SortingOrder::kEffect, 0.6f);
      };
      return root;
    };
  }
}

// The lambdas capture nothing, so the pools may keep them and call them at any time, with or
// without Install.
BoardTheme::PoolPictures BoardTheme::PoolTemplates() {
  PoolPictures p;
  p.coin = [](Transform* parent) {
    return Picture("Coin", parent, DefaultItemPack::Get("coin"), SortingOrder::kCoin, 0.9f);
  };
  p.matchEffect = [](Transform* parent) {
    return Picture("MatchEffect", parent, DefaultItemPack::Get("sparkles"), SortingOrder::kEffect, 1.2f);
  };
  p.magicTrail = [](Transform* parent) {
    return Picture("MagicTrail", parent, DefaultItemPack::Get("star"), SortingOrder::kEffect, 0.5f);
  };
  return p;
}

}  // namespace sw
