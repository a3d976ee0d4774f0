#pragma once
// The delays of the booster sequences, in seconds (real time unless marked game time).
namespace sw::BoosterTiming {

inline constexpr float kButtonsBack = 0.5f;        // the booster buttons take presses again
inline constexpr float kLockToast = 2.f;           // a lock message stays up
inline constexpr float kShuffleHintWait = 4.f;     // a stuck-looking board offers the shuffle
inline constexpr float kMagnetEnd = 1.f;           // the magnet's items are gone: the board checks again
inline constexpr float kMagnetInputBack = 0.2f;    // the continue magnet gives the input back
inline constexpr float kShuffleEffect = 1.7f;      // the shuffle effect shows this long
inline constexpr float kShuffleBox = 1.4f;         // the shuffle box closes over the board
inline constexpr float kShuffleRelayout = 0.5f;    // a booster shuffle lays the board out again
inline constexpr float kContinueRelayout = 0.2f;   // the continue offer's shuffle does it sooner
inline constexpr float kShuffleMatchCheck = 0.5f;  // the rows are checked for matches after a shuffle
inline constexpr float kContinueMatchCheck = 0.3f;
inline constexpr float kShuffleStart = 0.5f;        // the shuffle's frames start moving
inline constexpr float kShuffleFrameStep = 0.015f;  // between two frames of the shuffle
inline constexpr float kFreezeTrail = 0.6f;         // the frost trail reaches the timer
inline constexpr float kFreezeOut = 2.f;            // the frost effect fades out
inline constexpr float kWandStep = 0.1f;            // between two wand trails (game time)
inline constexpr float kWandTrailFade = 0.5f;       // a wand trail fades after it lands
inline constexpr float kWandMatchCheck = 0.2f;      // a changed item's row is checked (game time)
inline constexpr float kMagicUnlock = 1.f;          // the magic meter's teaching follows its unlock

}  // namespace sw::BoosterTiming
