#pragma once
// The loading scene, built in code from its template values (assets/scenes/loading.json): the
// splash with its loading bar ("SliderBack" / "SliderFill"), the animated text ("LoadingText"), the
// no-internet panel ("NoInternet"), the boot controller (LoadingManager), and the long-lived
// services, each created once and kept across every later scene change: the backend client and
// guest registration, remote configuration and its start-up, item packs, the level manager, the two
// ad wrappers, the publisher SDK host, audio, localization and the scene fade (SceneTransition).
#include <string>

#include "platform/Math.h"

namespace sw {

struct LoadingTemplate {
  float StartFrom = 24, EndAt = 760;
  float timeOutSeconds = 30;
  bool isDeveloperMode = false;
  float fadeInSeconds = 0.5f, fadeOutSeconds = 0.5f;
  Vector2 referenceResolution{1080, 1920};

  // The template file; a missing or bad file logs an error and keeps these defaults.
  static LoadingTemplate Load(const std::string& path = DefaultPath());
  static std::string DefaultPath();
};

class LoadingScene {
 public:
  // Builds the scene's objects into the scene being created.
  static void Build(const LoadingTemplate& values);
  // The fade's own objects (kept across scenes); nothing when it exists already.
  static void BuildSceneTransition(const LoadingTemplate& values);
  // The long-lived services; each is created only when it does not exist yet.
  static void BuildServices();
};

}  // namespace sw
