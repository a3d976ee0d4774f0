#pragma once
// An item of the board: its pack picture, its kind, and the display states it moves through
// (deeper layer, waiting layer, front row, held).
#include <string>

#include "platform/GameObject.h"
#include "platform/Physics2D.h"
#include "platform/Render.h"
#include "platform/Service.h"

namespace sw {

class DragAndDrop;
class ObjectLockWithRope;

class ItemReferance : public Component {
 public:
  int PackID = 0;             // item pack number, from 1 (template)
  int ItemIndex = 0;          // picture index in that pack, from 0 (template)
  bool isHiddenItem = false;  // kind comes from the sprite mask (template)
  bool isRopeLock = false;    // cannot be moved, only matched in place (template)

  Ref<DragAndDrop> dragAndDrop;
  Ref<SpriteRenderer> spriteRenderer;
  Ref<BoxCollider2D> itemCollider;
  Ref<SpriteMask> spriteMask;
  Ref<ObjectLockWithRope> objectRopeLock;
  bool matched = false;  // cleared by a match and shrinking away: no longer on the board
  float restScale = 1;   // its scale at rest: 1 in the front row, BoardTheme::kBackScale in the waiting row

  // Sets the scale at rest and takes it at once.
  void SetRestScale(float scale);

  // Takes the pack picture when the item-pack service has that pack (into the sprite mask for a hidden
  // item, whose cover stays); otherwise keeps the template's.
  void Awake() override;

  // Name of the identity sprite: the mask's for a hidden item, else the renderer's ("" when none).
  std::string IdentityName() const;
  // Same kind: identity names equal under an ordinal, case-insensitive comparison.
  static bool SameKind(const ItemReferance* a, const ItemReferance* b);
  static bool NamesEqualIgnoreCase(const std::string& a, const std::string& b);

  // Colour and draw order: every renderer and the mask's front order for a hidden item, else its own.
  void SetColorAndOrder(Color color, int order);
  void SetOrder(int order);
  int Order() const;  // draw order of its own renderer
  // Touch target on or off.
  void SetTouch(bool on);
  bool TouchOn() const;
};

// The item-pack service's picture lookup as items ask it; content's GameResourcesManager registers
// it (Service<ItemPackPictures>) once packs are loaded. With none registered, items keep their
// template sprites.
class ItemPackPictures {
 public:
  virtual ~ItemPackPictures() = default;
  virtual int PackCount() const = 0;  // packs loaded
  // The picture of a pack (list index) by index; none when out of range.
  virtual SpritePtr Picture(int packListIndex, int itemIndex) const = 0;
  // The registered pack's picture for an item's PackID (from 1) and ItemIndex; none without one.
  static SpritePtr For(int packId, int itemIndex);
};

}  // namespace sw
