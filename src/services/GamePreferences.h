#pragma once
// Typed names for the most-used integer keys of the stored settings. Every accessor reads or writes
// the store directly; nothing is cached, so a change made elsewhere is seen at once.
//
// The switches "Sound", "Music" and "Vibrate" are stored inverted: 1 means off, 0 (or missing) on.
#include <cstdint>

namespace sw {

class GamePreferences {
 public:
  static int32_t Sound();  // 1 = sound effects off
  static void SetSound(int32_t value);
  static int32_t Music();  // 1 = music off
  static void SetMusic(int32_t value);
  static int32_t Vibrate();  // non-zero = vibration off
  static void SetVibrate(int32_t value);
  static int32_t WinStreak();  // wins in a row
  static void SetWinStreak(int32_t value);
  static int32_t CurrentLevel();  // the level to play next
  static void SetCurrentLevel(int32_t value);
  static int32_t Ingamecurrency();  // coin balance
  static void SetIngamecurrency(int32_t value);
  static int32_t Addcurrencyfirsttime();  // 1 once the first-open coins were given
  static void SetAddcurrencyfirsttime(int32_t value);
  static int32_t MagnetPowerUp();  // boosters owned, by kind
  static void SetMagnetPowerUp(int32_t value);
  static int32_t ShufflePowerUp();
  static void SetShufflePowerUp(int32_t value);
  static int32_t FreezePowerUp();
  static void SetFreezePowerUp(int32_t value);
  static int32_t MagicPowerUp();
  static void SetMagicPowerUp(int32_t value);
  static int32_t AddTimePowerUp();
  static void SetAddTimePowerUp(int32_t value);
};

}  // namespace sw
