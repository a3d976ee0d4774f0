#pragma once
// Process-wide flags shared by the board, the level controller, panels and boosters, and the
// screen class the layouts read (set once at start by the loading scene, ScreenClass).
#include <cstdio>

#include "board/InputLock.h"
#include "platform/Log.h"

namespace sw {

struct Global {
  static inline bool isAddTimerPowerUp = false;  // add-time booster chosen before the level
  static inline bool isAddMagicPowerUp = false;  // magic booster chosen before the level
  static inline bool isIPhone = false;           // tall, narrow screen (width / height below 0.6)
  static inline bool isLevelTesting = false;     // every booster unlocked, no timer tutorial
  static inline bool isBackToGameplay = false;   // the gameplay scene has been entered
  static inline bool isShowRatus = false;        // the rate-us panel asks the home screen to open it
  static inline bool isBackFromWin = false;      // the last level played was won (the rate-us prompt)
  static inline int width = 0, height = 0;       // screen size in pixels at start

  // Reads the screen class: a width / height below 0.6 is a tall, narrow phone (1080x1920 is one,
  // a 1536x2048 tablet is not).
  static void ScreenClass(int screenWidth, int screenHeight) {
    width = screenWidth;
    height = screenHeight;
    float ratio = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%g", ratio);
    Debug::LogVerbose(std::string("IS IPHONE OR PAD === ") + text);
    isIPhone = height > 0 && ratio < 0.6f;
  }

  // Back to the values of a fresh start (tests and the headless driver).
  static void Reset() {
    InputLock::ReleaseAll("reset");
    isAddTimerPowerUp = isAddMagicPowerUp = isIPhone = isLevelTesting = isBackToGameplay = isShowRatus =
        isBackFromWin = false;
    width = height = 0;
  }
};

}  // namespace sw
