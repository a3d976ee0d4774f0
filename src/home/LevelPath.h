#pragma once
// The home screen's path of coming levels: the level to play and the few after it as round stops on
// the shelf, joined by a line; the current stop is larger, ringed in gold, with a marker over it; a
// hard level is orange and a super-hard one red, each with its keyed label under it. Labels come
// from the level sequence (LevelManager::KnownLevelType); those not known yet are asked for when the
// path starts and a stop takes its colour as the answer arrives (until then it looks normal).
//
// Objects by name: "LevelPath" with "PathLine", "PathMarker" over the current stop and
// "PathStop0".."PathStop3", each with "Disc" ("Ring", "Token", "Number", "Skull"), "HardLabel" and
// "SuperHardLabel".
#include <functional>
#include <optional>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/SceneContext.h"
#include "progression/LevelManager.h"

namespace sw {

class Image;
class Text;

struct LevelPathStop {
  int level = 0;
  bool current = false;
  LevelType type = LevelType::Easy;
  bool known = false;  // the label is known (an unknown one shows as normal)
  bool operator==(const LevelPathStop&) const = default;
};

// The stops of a player whose next level is `current`: `count` levels from it on. `label` answers a
// level's difficulty label when it is known.
std::vector<LevelPathStop> LevelPathStops(int current, int count,
                                          const std::function<std::optional<LevelType>(int)>& label);

class LevelPath : public Component {
 public:
  static constexpr int kStops = 4;
  // The path on the home screen on show (none elsewhere).
  static LevelPath* Current() { return SceneContext::Of<LevelPath>(SceneContext::Active()); }

  struct StopView {
    Ref<GameObject> root;
    Ref<Image> token, ring;
    Ref<Text> number;
    Ref<GameObject> hardLabel, superHardLabel, skull;
  };
  std::vector<StopView> stops;
  Ref<GameObject> marker;
  std::vector<LevelPathStop> shown;  // what the stops show now

  void Awake() override;
  // Shows the stops for the stored level and asks for the labels not known yet.
  void Start() override;
  void Refresh();

  // The token colours: blue for a normal level, orange for a hard one, red for a super-hard one.
  static Color TokenColor(LevelType type);
  // Builds the path into `parent` (centred at `pos`, `width` wide); the stops fill when it starts.
  static LevelPath* Build(Transform* parent, Vector2 pos, float width);
};

}  // namespace sw
