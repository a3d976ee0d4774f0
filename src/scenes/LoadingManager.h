#pragma once
// The boot: waits for the backend, looks up the country, registers the guest, waits for the
// services the game needs, has the first level prepared and then opens the next scene, which has
// been loading in the background with its activation held back; the scene is activated exactly once.
//
// With the embedded backend (no remote one configured) nothing waits on a network: no panel, no
// time-out. With a remote backend the no-internet panel shows while it cannot be reached; after the
// time-out the embedded backend stands in for the run. With a remote backend, a 30-second time-out
// from LoadGameData follows: when the backend never answered (the client has no remote configuration)
// the embedded backend stands in too; when it answered but not enough, the scene opens with a
// built-in level.
//
//   Start -> ConnectionCheck (no-internet panel while unreachable) -> CountryLookup -> LoadGameData:
//     TimeOut (remote backend only), the text loop, RegistrationSequence, the next scene loading held
//     back.
#include <memory>
#include <string>

#include "platform/GameObject.h"
#include "platform/Routine.h"
#include "platform/Service.h"

namespace sw {

class RectSliderPrgress;
class Text;
struct AsyncOperation;

// The boot under way registers itself (Service<LoadingManager>, the first one stays) for the driver
// and tests.
class LoadingManager : public Component {
 public:
  std::shared_ptr<AsyncOperation> asyncOperation;
  Ref<RectSliderPrgress> sliderPrgress;  // template
  Ref<Text> _LoadingText;                // template
  Ref<GameObject> _NoInternet;           // template
  bool isSliderCompleted = false;
  bool loadGameDataCall = false;
  bool isStopedGame = false, isStartedGame = false;
  bool isTimeOut = false;
  RoutineId uid;                    // the loading-text loop
  float timeOutSeconds = 30;        // real seconds from LoadGameData
  std::string nextScene;            // the scene chosen by LoadGameData
  int activations = 0;              // times the held scene was allowed to activate (0 or 1)
  bool usesStandInBackend = false;  // the remote backend could not be reached: the embedded one serves

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Second half of the boot, started by the country lookup.
  void LoadGameData();
  void UpdateText(const std::string& newText);

 private:
  Routine ConnectionCheck();
  Routine CountryLookup();
  Routine RegistrationSequence();
  Routine TimeOut();
  Routine ChooseNextScene();
  void AllowSceneActivation();
  void StopTextLoop();
  void SetBar(float v);
  // Switches the run to the embedded backend; false when there is none or no remote one is in use.
  bool StandInEmbeddedBackend();

  // The level manager's side of the boot.
  static bool FirstLevelPrepared();
  static bool LevelManagerStarted();
  static int OnBordingLevelCount();
  static void StartLevelPreparation(bool afterTimeOut = false);
};

}  // namespace sw
