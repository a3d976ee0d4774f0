#pragma once
// One-line teachings of the special frames: the first time a level the player starts holds a kind
// of special frame (or item) the player has not met, a banner over the magic meter names it
// and says in one line how it plays. Each kind is taught once, remembered in the stored settings
// ("FrameTaught_<kind>") across restarts; a level with several new kinds teaches them one after the
// other. The banner takes no press and never takes the input lock, so the board plays on under it;
// it waits while anything holds the lock (the booster reveal and teachings, the timer tutorial, a
// panel) or the scene change's cover is up, and goes at once when the lock is taken while it shows
// (to come again later if it was up for less than a glance, kSeenSeconds).
// Onboarding levels are placed apart from the numbered ones and teach nothing.
//
// Objects by name: "FrameTeachingCanvas" with "FrameTeaching" ("Icon", "Text").
#include <optional>
#include <string>
#include <vector>

#include "board/LevelLoader.h"
#include "platform/GameObject.h"

namespace sw {

class CanvasGroup;
class Image;
class Text;

enum class FrameKind { ChainLock, Curtain, Moving, Falling, Bucket, Hidden, Rope };
inline constexpr FrameKind kFrameKinds[] = {FrameKind::ChainLock, FrameKind::Curtain, FrameKind::Moving,
                                            FrameKind::Falling,   FrameKind::Bucket,  FrameKind::Hidden,
                                            FrameKind::Rope};

// The kinds a level holds, in the order above (each once).
std::vector<FrameKind> FrameKindsIn(const LevelTemplate& level);
const char* FrameKindName(FrameKind kind);  // "chain", "curtain", ... (stored keys, the driver)
const char* TeachingKey(FrameKind kind);    // its line in the strings table

class FrameTeaching : public Component {
 public:
  static inline Ref<FrameTeaching> instance;
  static constexpr float kFadeSeconds = 0.25f, kShowSeconds = 3.5f;  // real time, the fades included
  static constexpr float kSeenSeconds = 1.f;  // up this long, a teaching counts as seen

  // A numbered level was placed on the board: the kinds it holds that were never taught wait their
  // turn (the scene gets its banner on first use).
  static void LevelStarted(const LevelTemplate& level);
  static bool Taught(FrameKind kind);

  std::vector<FrameKind> waiting;
  std::optional<FrameKind> showing;  // the kind on the banner now
  Ref<GameObject> banner;
  Ref<CanvasGroup> group;
  Ref<Text> line;
  Ref<Image> icon;

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  // Builds the banner's canvas and the controller into the scene being made.
  static FrameTeaching* Build();

 private:
  void Show(FrameKind kind);
  void Hide();
  float shownFor_ = 0;
  bool seen_ = false;  // the teaching showing has been up long enough to be remembered
};

}  // namespace sw
