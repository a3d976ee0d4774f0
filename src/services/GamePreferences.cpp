/*
 * Generates a getter and a setter for each stored integer key.
 */
#include "services/GamePreferences.h"

#include "platform/store/Prefs.h"

namespace sw {

// #Name makes the argument itself the key: SW_PREF(Sound) reads and writes "Sound", so renaming an
// entry loses the values already stored.
#define SW_PREF(Name)                                              \
  int32_t GamePreferences::Name() { return Prefs::GetInt(#Name); } \
  void GamePreferences::Set##Name(int32_t value) { Prefs::SetInt(#Name, value); }

SW_PREF(Sound)
SW_PREF(Music)
SW_PREF(Vibrate)
SW_PREF(WinStreak)
SW_PREF(CurrentLevel)
SW_PREF(Ingamecurrency)
SW_PREF(Addcurrencyfirsttime)
SW_PREF(MagnetPowerUp)
SW_PREF(ShufflePowerUp)
SW_PREF(FreezePowerUp)
SW_PREF(MagicPowerUp)
SW_PREF(AddTimePowerUp)

#undef SW_PREF

}  // namespace sw
