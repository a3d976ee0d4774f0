// The shuffle's rearrangement on small boards worked out by hand: census, K, P, target names and
// every swap, in the ordinary and the destroyable form.
#include <gtest/gtest.h>

#include <map>

#include "boosters/PowerUpManager.h"
#include "platform/GameRandom.h"

#include <algorithm>

using namespace sw;
using Pos = ShuffleModel::Pos;
using Swap = std::pair<Pos, Pos>;

namespace {
// Builds a model from stacks of names ("-" is an empty position).
ShuffleModel Model(const std::vector<std::vector<std::vector<std::string>>>& board, bool destroyable = false,
                   bool continueForm = false) {
  ShuffleModel m;
  m.anyDestroyable = destroyable;
  m.continueForm = continueForm;
  for (auto& st : board) {
    ShuffleModel::Stack s;
    for (auto& layer : st) {
      ShuffleModel::Layer l;
      for (auto& n : layer) {
        if (n == "-") {
          l.push_back(-1);
        } else {
          // Each occurrence gets its own index into names, even when the name repeats, so two A
          // items stay distinct and a swap moves one particular item. A layer {A, -, A} on a new
          // model becomes {0, -1, 1} with names {A, A}.
          l.push_back(static_cast<int>(m.names.size()));
          m.names.push_back(n);
        }
      }
      s.push_back(l);
    }
    m.stacks.push_back(s);
  }
  return m;
}
// Looks ids up in the model's own name table, so a board that Run has rearranged can be compared
// with one written as names; a negative id comes back as "-".
std::vector<std::vector<std::vector<std::string>>> Names(const ShuffleModel& m) {
  std::vector<std::vector<std::vector<std::string>>> out;
  for (auto& st : m.stacks) {
    out.emplace_back();
    for (auto& l : st) {
      out.back().emplace_back();
      for (int e : l) out.back().back().push_back(e < 0 ? "-" : m.names[e]);
    }
  }
  return out;
}
}  // namespace

TEST(ShuffleModel, TargetAndPairCountsRoundHalvesToEven) {
  struct Row {
    int items;
    bool continueForm;
    int T, K, P;
  };
  // T is a third of the items with the remainder dropped: 5 items give 1, and 2 give 0, which
  // leaves K and P at 0 too. The form matters as well: K 10 and P 8 come from T 16 in the ordinary
  // form and from T 15 in the continue form.
  for (Row r :
       {Row{2, false, 0, 0, 0}, Row{3, false, 1, 1, 1}, Row{5, false, 1, 1, 1}, Row{9, false, 3, 2, 2},
        Row{12, false, 4, 2, 2}, Row{18, false, 6, 4, 3}, Row{24, false, 8, 5, 4}, Row{48, false, 16, 10, 8},
        Row{15, true, 5, 4, 3}, Row{45, true, 15, 10, 8}}) {
    std::vector<std::string> front;
    // The names all differ and share one front layer, so the expected numbers follow from the item
    // count alone.
    for (int i = 0; i < r.items; ++i) front.push_back("n" + std::to_string(i));
    ShuffleModel m = Model({{front}}, false, r.continueForm);
    ShuffleModel::Result res;
    m.Census(res);
    EXPECT_EQ(res.T, r.T) << r.items;
    EXPECT_EQ(res.K, r.K) << r.items << (r.continueForm ? " continue" : "");
    EXPECT_EQ(res.P, r.P) << r.items << (r.continueForm ? " continue" : "");
  }
}

TEST(ShuffleModel, CensusTakesTheFirstLayerHoldingAnItemAndStableLists) {
  // Stack 0 has an empty front, so its second layer supplies B and A, and the C layer behind that
  // is not counted. The totals are A 3, B 2, C 1 and D 1.
  ShuffleModel m =
      Model({{{"-", "-", "-"}, {"B", "A", "-"}, {"C", "C", "C"}}, {{"A", "C", "B"}}, {{"A", "-", "D"}}});
  ShuffleModel::Result r;
  m.Census(r);
  EXPECT_EQ(r.census, (std::vector<std::string>{"B", "A", "A", "C", "B", "A", "D"}));
  using G = ShuffleModel::Group;
  EXPECT_EQ(r.high, (std::vector<G>{{"A", 3}, {"B", 2}, {"C", 1}, {"D", 1}}));
  // This is not high reversed: C and D tie at 1 and keep their census order, C before D, in both
  // lists.
  EXPECT_EQ(r.low, (std::vector<G>{{"C", 1}, {"D", 1}, {"B", 2}, {"A", 3}}));
}

TEST(ShuffleModel, DestroyableCensusStopsAfterTheSixteenthStack) {
  std::vector<std::vector<std::vector<std::string>>> board(20, {{"-", "-", "-"}});
  // Index 15 is the sixteenth stack, the last one the destroyable census reads; index 16 lies just
  // past the limit.
  board[15] = {{"A", "B", "C"}};
  board[16] = {{"D", "E", "F"}};
  ShuffleModel::Result r;
  Model(board, true).Census(r);
  EXPECT_EQ(r.census, (std::vector<std::string>{"A", "B", "C"}));
  Model(board, false).Census(r);
  // r still holds three names from the first call, so 6 also requires Census to replace the list;
  // appending would give 9.
  EXPECT_EQ(r.census.size(), 6u);
}

struct Case {
  const char* what;
  std::vector<std::vector<std::vector<std::string>>> board;
  bool destroyable;
  std::vector<std::string> targets;
  int P;
  bool pairingRan;
  // A swap is two {stack, layer, position} triples counted from 0. Both the order of the swaps and
  // the order of the two ends count in the comparison.
  std::vector<Swap> topUp, pairs;
  std::vector<std::vector<std::vector<std::string>>> after;
};

TEST(ShuffleModel, TopUpAndPairingPassesByHand) {
  // Stack 0 lacks its third A, which stands at index 16, outside the destroyable census. The
  // top-up can still fetch it, so A and L change places.
  std::vector<std::vector<std::vector<std::string>>> twenty(20, {{"-", "-", "-"}});
  twenty[0] = {{"A", "A", "L"}};
  twenty[16] = {{"A", "-", "-"}};
  auto twentyAfter = twenty;
  twentyAfter[0] = {{"A", "A", "A"}};
  twentyAfter[16] = {{"L", "-", "-"}};
  // In the first case the top-up trades D at {0,0,2} for the B at {0,2,0}. Pairing then fills
  // position 2 of one layer after another, and an item it has placed can travel on: the A brought
  // to {0,0,2} moves to {0,2,2}, {1,1,2} and at last {2,0,2}. Changing the order of the passes
  // therefore changes the final board. In the last case B, the first low kind, is in no front
  // layer, so nothing is topped up, and pairing moves an A into an empty position.
  std::vector<Case> cases = {
      {"nine front items: A kept, B topped up from behind the waiting layer, then A and B paired",
       {{{"A", "B", "D"}, {"x1", "x2", "x3"}, {"B", "y1", "y2"}},
        {{"A", "C", "E"}, {"A", "C", "z1"}},
        {{"A", "B", "C"}}},
       false,
       {"A", "B"},
       2,
       true,
       {{{0, 0, 2}, {0, 2, 0}}},
       {// A
        {{0, 0, 2}, {1, 1, 0}},
        {{0, 1, 2}, {0, 0, 0}},
        {{0, 2, 2}, {0, 0, 2}},
        {{1, 0, 2}, {0, 1, 2}},
        {{1, 1, 2}, {0, 2, 2}},
        {{2, 0, 2}, {1, 1, 2}},
        // B
        {{0, 0, 2}, {1, 1, 0}},
        {{0, 1, 2}, {0, 0, 1}},
        {{0, 2, 2}, {0, 0, 2}},
        {{2, 0, 2}, {0, 1, 2}}},
       {{{"x3", "E", "z1"}, {"x1", "x2", "A"}, {"D", "y1", "B"}},
        {{"A", "C", "A"}, {"y2", "C", "C"}},
        {{"A", "B", "B"}}}},
      {"ordinary form: the lists run empty during the top-up, so no pairing",
       {{{"A", "A", "B"}, {"x", "y", "z"}, {"A", "w", "v"}}},
       false,
       {"A"},
       0,
       false,
       {{{0, 0, 2}, {0, 2, 0}}},
       {},
       {{{"A", "A", "A"}, {"x", "y", "z"}, {"B", "w", "v"}}}},
      {"a best kind with no low kind left sets P to 0",
       {{{"A", "A", "A"}}, {{"A", "A", "A"}}, {{"A", "A", "B"}}},
       false,
       {"A", "B"},
       0,
       false,
       {},
       {},
       {{{"A", "A", "A"}}, {{"A", "A", "A"}}, {{"A", "A", "B"}}}},
      {"destroyable form: a source from stack 16's front; pairing runs though the lists are empty",
       twenty,
       true,
       {"A"},
       1,
       true,
       {{{0, 0, 2}, {16, 0, 0}}},
       {},
       twentyAfter},
      {"destroyable form: a low kind missing from every layer 0 is not replaced; pairing still runs",
       {{{"-", "-", "-"}, {"A", "B", "-"}}, {{"A", "C", "D"}}},
       true,
       {"A"},
       1,
       true,
       {},
       {{{0, 1, 2}, {1, 0, 0}}},
       {{{"-", "-", "-"}, {"A", "B", "A"}}, {{"-", "C", "D"}}}},
  };
  for (auto& c : cases) {
    ShuffleModel m = Model(c.board, c.destroyable);
    ShuffleModel::Result r = m.Run();
    EXPECT_EQ(r.targets, c.targets) << c.what;
    EXPECT_EQ(r.P, c.P) << c.what;
    // Checked apart from the swap list because pairing can run and move nothing, as on the
    // twenty-stack board.
    EXPECT_EQ(r.pairingRan, c.pairingRan) << c.what;
    EXPECT_EQ(r.topUpSwaps, c.topUp) << c.what;
    EXPECT_EQ(r.pairSwaps, c.pairs) << c.what;
    EXPECT_EQ(Names(m), c.after) << c.what;
  }
}

TEST(ShuffleModel, PermutationMovesWholeStacksAndEveryOrderOccurs) {
  std::map<std::vector<int>, int> seen;
  for (int seed = 1; seed <= 60; ++seed) {
    // Fixed seeds keep the sixty orders repeatable, so finding all six (3!) does not depend on
    // luck from run to run.
    Random::InitState(seed);
    std::vector<int> v{0, 1, 2};
    ShuffleBooster::Shuffle(v);
    std::vector<int> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted, (std::vector<int>{0, 1, 2}));
    ++seen[v];
  }
  EXPECT_EQ(seen.size(), 6u);  // a permutation may also leave everything in place
}
