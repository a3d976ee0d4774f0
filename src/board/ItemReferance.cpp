#include "board/ItemReferance.h"

#include <cctype>

#include "board/DragAndDrop.h"

namespace sw {

SpritePtr ItemPackPictures::For(int packId, int itemIndex) {
  const ItemPackPictures* p = Service<ItemPackPictures>::Get();
  if (!p || packId < 1 || p->PackCount() < packId) return nullptr;
  return p->Picture(packId - 1, itemIndex);
}

namespace {
// A pack's picture in the place of the template's, at the template picture's world width: packs ship
// their pictures at any pixel size, and the shelf's slots are laid out for the item's size.
SpritePtr AtSizeOf(const SpritePtr& picture, const SpritePtr& current) {
  if (!current || current->w <= 0 || picture->w <= 0) return picture;
  auto s = std::make_shared<Sprite>(*picture);
  s->pixelsPerUnit = current->pixelsPerUnit * static_cast<float>(picture->w) / current->w;
  return s;
}
}  // namespace

void ItemReferance::Awake() {
  // A missing item-pack service, or a pack beyond the loaded ones, keeps the template's sprite.
  SpritePtr s = ItemPackPictures::For(PackID, ItemIndex);
  if (!s) return;
  // The pack picture is the item's identity: a hidden item keeps its cover and shows the good only
  // through its mask.
  if (isHiddenItem) {
    if (auto* m = gameObject().GetComponentInChildren<SpriteMask>(true)) m->sprite = AtSizeOf(s, m->sprite);
    return;
  }
  if (auto* r = GetComponent<SpriteRenderer>()) r->sprite = AtSizeOf(s, r->sprite);
}

std::string ItemReferance::IdentityName() const {
  if (isHiddenItem) {
    SpriteMask* m = spriteMask ? spriteMask.get() : gameObject().GetComponentInChildren<SpriteMask>(true);
    return m && m->sprite ? m->sprite->name : std::string();
  }
  SpriteRenderer* r = spriteRenderer ? spriteRenderer.get() : GetComponent<SpriteRenderer>();
  return r && r->sprite ? r->sprite->name : std::string();
}

bool ItemReferance::NamesEqualIgnoreCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (std::toupper(x) != std::toupper(y)) return false;
  }
  return true;
}

bool ItemReferance::SameKind(const ItemReferance* a, const ItemReferance* b) {
  if (!a || !b) return false;
  return NamesEqualIgnoreCase(a->IdentityName(), b->IdentityName());
}

void ItemReferance::SetColorAndOrder(Color color, int order) {
  if (isHiddenItem) {
    for (auto* r : gameObject().GetComponentsInChildren<SpriteRenderer>(true)) {
      r->color = color;
      r->sortingOrder = order;
    }
    if (spriteMask) spriteMask->frontSortingOrder = order;
    return;
  }
  if (auto* r = GetComponent<SpriteRenderer>()) {
    r->color = color;
    r->sortingOrder = order;
  }
}

void ItemReferance::SetRestScale(float scale) {
  restScale = scale;
  transform().SetLocalScale({scale, scale, 1});
}

void ItemReferance::SetOrder(int order) {
  if (isHiddenItem) {
    for (auto* r : gameObject().GetComponentsInChildren<SpriteRenderer>(true)) r->sortingOrder = order;
    if (spriteMask) spriteMask->frontSortingOrder = order;
    return;
  }
  if (auto* r = GetComponent<SpriteRenderer>()) r->sortingOrder = order;
}

int ItemReferance::Order() const {
  auto* r = GetComponent<SpriteRenderer>();
  return r ? r->sortingOrder : 0;
}

void ItemReferance::SetTouch(bool on) {
  BoxCollider2D* c = itemCollider ? itemCollider.get() : GetComponent<BoxCollider2D>();
  if (c) c->SetEnabled(on);
}

bool ItemReferance::TouchOn() const {
  BoxCollider2D* c = itemCollider ? itemCollider.get() : GetComponent<BoxCollider2D>();
  return c && c->enabled();
}

}  // namespace sw
