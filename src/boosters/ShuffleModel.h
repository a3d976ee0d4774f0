#pragma once
// The shuffle's plain model: no scene objects, so it can be checked and measured on its own.
#include <string>
#include <utility>
#include <vector>

namespace sw {

// One uniform draw in [0, maxExclusive) from the game's random source (the shuffle's permutation).
int ShuffleDraw(int maxExclusive);

// The shuffle's rearrangement on a plain model of the gathered stacks, so it can be checked and
// measured without a scene. An entry is an index into `names`, or -1 for an empty position.
struct ShuffleModel {
  using Layer = std::vector<int>;
  using Stack = std::vector<Layer>;
  std::vector<Stack> stacks;       // in gathered (then permuted) order
  std::vector<std::string> names;  // name of each item index
  bool anyDestroyable = false;
  bool continueForm = false;  // 0.7 instead of 0.6 for K

  struct Pos {
    int f = 0, l = 0, c = 0;
    bool operator==(const Pos&) const = default;
  };
  struct Group {
    std::string name;
    int count = 0;
    bool operator==(const Group&) const = default;
  };
  // What one run computed and did, in order.
  struct Result {
    std::vector<std::string> census;
    int T = 0, K = 0, P = 0;
    std::vector<Group> high, low;      // as first built
    std::vector<std::string> targets;  // names taken by the top-up pass
    std::vector<std::pair<Pos, Pos>> topUpSwaps, pairSwaps;
    bool pairingRan = false;
  };

  // Rounds a 32-bit product to the nearest integer, halves to even.
  static int RoundHalfEven(float value);
  // Front census, T, K, P and the two lists.
  void Census(Result& r) const;
  // The top-up and pairing passes (after Census); moves entries of `stacks`.
  void Rearrange(Result& r);
  // Census and both passes.
  Result Run();

 private:
  int At(Pos p) const { return stacks[p.f][p.l][p.c]; }
  int& Ref(Pos p) { return stacks[p.f][p.l][p.c]; }
  bool Named(Pos p, const std::string& n) const;
};

}  // namespace sw
