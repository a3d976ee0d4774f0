/*
 * Creates coins, match effects and trails ahead of time and hands them out again instead of
 * building one per use. An object counts as free while it is inactive: the caller switches it on,
 * and ReturnObjectToPool switches it off. Templates have to be set before Start, which fills the
 * lists from them and turns to PoolLooks for a missing one.
 */
#include "play/ObjectPooling.h"

#include "board/PoolLooks.h"
#include "platform/Routine.h"
#include "platform/store/Prefs.h"
#include "play/BoosterTable.h"

namespace sw {
namespace {
// The Ref shows whether the object was destroyed during the wait.
Routine HideAfter(Ref<GameObject> object, float seconds) {
  co_await Seconds{seconds};
  if (object) object->SetActive(false);
}
}  // namespace

void ObjectPooling::UseTemplates(const BoardTheme::PoolPictures& pictures) {
  coinObject = pictures.coin;
  matchEffectObject = pictures.matchEffect;
  magicTrailEffect = pictures.magicTrail;
}

GameObject* ObjectPooling::Make(const Prefab& prefab) {
  if (!prefab) return nullptr;
  GameObject* go = prefab(&transform());
  if (go) go->SetActive(false);
  return go;
}

void ObjectPooling::Start() {
  // A scene without templates of its own gets the code-drawn looks.
  if (!coinObject) coinObject = PoolLooks::Coin();
  if (!matchEffectObject) matchEffectObject = PoolLooks::MatchEffect();
  if (!magicTrailEffect) magicTrailEffect = PoolLooks::MagicTrail();
  for (int i = 0; i < coinObjectSize; ++i)
    if (GameObject* g = Make(coinObject)) coinObjectList.push_back(g);
  for (int i = 0; i < effectObjectSize; ++i)
    if (GameObject* g = Make(matchEffectObject)) effectObjectList.push_back(g);
  // With any other stored value the list starts empty, and GetTrailEffectObject makes trails on
  // demand.
  if (Prefs::GetInt(BoosterRow(BoosterKind::Magic).lockKey) == 1)
    for (int i = 0; i < magicTrailEffectSize; ++i)
      if (GameObject* g = Make(magicTrailEffect)) magicTrailEffectList.push_back(g);
}

GameObject* ObjectPooling::FirstInactive(std::vector<Ref<GameObject>>& list, const Prefab& prefab) {
  // Destroyed objects leave empty Refs, which have to go before the loop dereferences the entries.
  std::erase_if(list, [](const Ref<GameObject>& g) { return !g; });
  // Handing an object out does not mark it, so a second request before the caller activates it
  // returns the same one.
  for (auto& g : list)
    if (!g->activeSelf()) return g.get();
  GameObject* made = Make(prefab);
  if (made) list.push_back(made);
  return made;
}

GameObject* ObjectPooling::GetMatchEffectObject() {
  return FirstInactive(effectObjectList, matchEffectObject);
}
GameObject* ObjectPooling::GetTrailEffectObject() {
  return FirstInactive(magicTrailEffectList, magicTrailEffect);
}

GameObject* ObjectPooling::GetCoinObject() {
  std::erase_if(coinObjectList, [](const Ref<GameObject>& g) { return !g; });
  // Pruning can leave the index past the end, hence the wrap after it. With ten coins all in use,
  // index 10 wraps to 0, coin 0 is busy and an eleventh is made; the index stays at 0 for the next
  // call.
  if (objectIndex >= static_cast<int>(coinObjectList.size())) objectIndex = 0;
  // With an empty list the size test fails first, so nothing is indexed and a new coin is made.
  if (objectIndex < static_cast<int>(coinObjectList.size()) && !coinObjectList[objectIndex]->activeSelf())
    return coinObjectList[objectIndex++].get();
  GameObject* made = Make(coinObject);
  if (made) coinObjectList.push_back(made);
  return made;
}

void ObjectPooling::ReturnObjectToPool(GameObject* object, float delay) {
  if (!object) return;
  if (delay > 0)
    StartCoroutine(HideAfter(object, delay));
  else
    object->SetActive(false);
}

}  // namespace sw
