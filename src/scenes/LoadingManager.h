#pragma once
// The boot: waits for the network, looks up the country, registers the guest, waits for the
// services the game needs, has the first level prepared and then opens the next scene, which has
// been loading in the background with its activation held back. A 30-second time-out opens it
// even when the backend cannot be reached; either way the scene is activated exactly once.
//
//   Start -> ConnectionCheck (no-internet panel until reachable) -> CountryLookup -> LoadGameData:
//     TimeOut, the text loop, RegistrationSequence, the next scene loading held back.
#include <memory>
#include <string>

#include "platform/GameObject.h"
#include "platform/Routine.h"

namespace sw {

class RectSliderPrgress;
class Text;
struct AsyncOperation;

class LoadingManager : public Component {
 public:
  static inline Ref<LoadingManager> instance;  // the boot under way, for the driver and tests

  std::shared_ptr<AsyncOperation> asyncOperation;
  Ref<RectSliderPrgress> sliderPrgress;  // template
  Ref<Text> _LoadingText;                // template
  Ref<GameObject> _NoInternet;           // template
  bool isSliderCompleted = false;
  bool loadGameDataCall = false;
  bool isStopedGame = false, isStartedGame = false;
  bool isTimeOut = false;
  RoutineId uid;              // the loading-text loop
  float timeOutSeconds = 30;  // real seconds from LoadGameData
  std::string nextScene;      // the scene chosen by LoadGameData
  int activations = 0;        // times the held scene was allowed to activate (0 or 1)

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

  // The level manager's side of the boot.
  static bool FirstLevelPrepared();
  static bool LevelManagerStarted();
  static int OnBordingLevelCount();
  static void StartLevelPreparation(bool afterTimeOut = false);
};

}  // namespace sw
