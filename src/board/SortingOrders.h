#pragma once
// The sorting orders of the layers of the picture, back to front (world renderers; the screen
// canvases come after every world layer, in their own order). The level loader still writes its
// own numbers for the frame, board, shadow and bucket pictures; they are the same layers.
namespace sw::SortingOrder {

inline constexpr int kShadow = 4;       // soft blot under shelves and buckets; the floor
inline constexpr int kShelf = 5;        // frame and bucket pictures
inline constexpr int kStackItem = 11;   // items behind the front row, tinted
inline constexpr int kFrontItem = 12;   // the front row
inline constexpr int kShelfBoard = 13;  // the board the front row stands on
inline constexpr int kBucketLid = 14;
inline constexpr int kBucketCount = 15;
inline constexpr int kCover = 30;        // curtain cloth, chain-lock veil
inline constexpr int kCoverDetail = 31;  // curtain folds, the chain
inline constexpr int kCoverTop = 32;     // curtain rail, chain-lock badge
inline constexpr int kCoverText = 33;    // the chain lock's count
inline constexpr int kLifted = 50;       // rope-locked item in front, magnet's chosen items
inline constexpr int kHeld = 51;         // the item in the hand
inline constexpr int kEffect = 60;       // match burst, break effects, magnet, trails
inline constexpr int kCoin = 70;
inline constexpr int kHudText = 90;          // the plain board scene's world texts
inline constexpr int kHeldInTutorial = 103;  // the held item above the tutorial's overlay
inline constexpr int kResultText = 200;      // the plain board scene's result lines
inline constexpr int kBoosterFlight = 300;   // magic wand and frost trails over everything

// Screen canvases.
inline constexpr int kBoosterCanvas = 20;    // the boosters' own canvas (no HUD canvas)
inline constexpr int kPurchaseCanvas = 400;  // the purchase panel

}  // namespace sw::SortingOrder
