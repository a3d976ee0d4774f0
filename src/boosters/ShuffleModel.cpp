// The shuffle's plain model: census, top-up and pairing passes.
#include <algorithm>
#include <cfenv>
#include <cmath>
#include <map>

#include "board/BoardFeedback.h"
#include "board/DragAndDrop.h"
#include "board/DragAndDropObject.h"
#include "board/FrameItemList.h"
#include "board/FrameMatch3.h"
#include "board/FrameSpecials.h"
#include "board/Global.h"
#include "board/ItemBucket.h"
#include "board/ItemDropSlot.h"
#include "board/ItemReferance.h"
#include "boosters/PowerUpManager.h"
#include "boosters/PowerUpSupport.h"
#include "platform/GameRandom.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "platform/store/Prefs.h"
#include "play/GameManager.h"
#include "play/MoveObjectWithAnimation.h"
#include "play/ObjectFocus.h"
#include "play/ObjectPooling.h"
#include "services/DeveloperMode.h"

namespace sw {

// The draw is uniform over 0 to maxExclusive - 1, so maxExclusive must be at least 1 for that
// range to hold a value.
int ShuffleDraw(int maxExclusive) { return Random::Range(0, maxExclusive); }

// ---------------------------------------------------------------------------------------------------
// Shuffle model

int ShuffleModel::RoundHalfEven(float value) {
  // nearbyint follows the current rounding mode, so the mode is forced for this one call and the
  // caller's mode put back afterwards. 2.5 gives 2 and 3.5 gives 4.
  int old = std::fegetround();
  std::fesetround(FE_TONEAREST);
  float r = std::nearbyint(value);
  std::fesetround(old);
  return static_cast<int>(r);
}

// Stacks and layers differ in length, so a position past the end simply does not match, and
// neither does an empty one. Only the upper bounds are tested: the members of p must not be
// negative.
bool ShuffleModel::Named(Pos p, const std::string& n) const {
  if (p.f >= static_cast<int>(stacks.size()) || p.l >= static_cast<int>(stacks[p.f].size()) ||
      p.c >= static_cast<int>(stacks[p.f][p.l].size()))
    return false;
  int e = At(p);
  return e >= 0 && names[e] == n;
}

void ShuffleModel::Census(Result& r) const {
  r.census.clear();
  int n = static_cast<int>(stacks.size());
  // With a destroyable frame on the board, only the first 16 stacks of the permuted order are
  // counted.
  if (anyDestroyable) n = std::min(n, 16);
  for (int f = 0; f < n; ++f)
    for (const Layer& layer : stacks[f]) {
      // Only the first layer that holds an item counts for a stack. Empty layers before it are
      // passed over, and a stack without items adds nothing.
      bool any = false;
      for (int e : layer)
        if (e >= 0) {
          r.census.push_back(names[e]);
          any = true;
        }
      if (any) break;
    }
  // T is the number of whole triples the front items could form. With 25 front items T is 8; 8 *
  // 0.6 = 4.8 rounds to K = 5, and 5 * 0.8 = 4 gives P = 4. In the continue form 8 * 0.7 = 5.6
  // gives K = 6, and 4.8 gives P = 5.
  r.T = static_cast<int>(r.census.size()) / 3;
  float k = static_cast<float>(r.T) * (continueForm ? 0.7f : 0.6f);
  r.K = RoundHalfEven(k);
  float p = static_cast<float>(r.K) * 0.8f;
  r.P = RoundHalfEven(p);
  // Groups are collected in the order the names first appear, and the stable sorts keep that order
  // among equal counts, so ties are settled by the permuted stack order.
  std::vector<Group> groups;
  for (const std::string& s : r.census) {
    auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.name == s; });
    if (it == groups.end())
      groups.push_back({s, 1});
    else
      ++it->count;
  }
  r.high = groups;
  std::stable_sort(r.high.begin(), r.high.end(),
                   [](const Group& a, const Group& b) { return a.count > b.count; });
  r.low = groups;
  std::stable_sort(r.low.begin(), r.low.end(),
                   [](const Group& a, const Group& b) { return a.count < b.count; });
}

void ShuffleModel::Rearrange(Result& r) {
  // Works on copies, so the result keeps both lists as the census built them while names are
  // struck off here.
  std::vector<Group> high = r.high, low = r.low;
  auto drop = [](std::vector<Group>& list, const std::string& name) {
    std::erase_if(list, [&](const Group& g) { return g.name == name; });
  };
  const int F = static_cast<int>(stacks.size());
  bool listsRanOut = false;
  r.targets.clear();

  // Finds a source item named best for the front position of frame f.
  auto findSource = [&](const std::string& best, Pos& out) {
    for (int g = 0; g < F; ++g) {
      const Stack& st = stacks[g];
      if (anyDestroyable) {
        for (int l = 0; l < static_cast<int>(st.size()); ++l) {
          // In the destroyable form the top layer of the first 15 stacks is no source; from stack
          // 15 on, the top layer may give items too.
          if (l == 0 && g < 15) continue;
          for (int c = 0; c < static_cast<int>(st[l].size()); ++c)
            if (Named({g, l, c}, best)) {
              out = {g, l, c};
              return true;
            }
        }
      } else {
        bool skipped = false;  // the first layer behind the front that holds an item is left out
        // Layer 0 is not searched, and the first holding layer after it is skipped, so a source
        // lies at layer index 2 or deeper.
        for (int l = 1; l < static_cast<int>(st.size()); ++l) {
          bool holds = std::any_of(st[l].begin(), st[l].end(), [](int e) { return e >= 0; });
          if (!skipped && holds) {
            skipped = true;
            continue;
          }
          for (int c = 0; c < static_cast<int>(st[l].size()); ++c)
            if (Named({g, l, c}, best)) {
              out = {g, l, c};
              return true;
            }
        }
      }
    }
    return false;
  };

  for (int i = 0; i < r.K; ++i) {
    if (high.empty()) break;
    Group best = high.front();
    // The chosen name leaves the low list first, so it can't be picked as its own donor.
    drop(low, best.name);
    r.targets.push_back(best.name);
    if (best.count < 3) {
      // Without a donor the top-up is given up and pairing is switched off, but the loop goes on
      // recording the remaining targets.
      if (low.empty() || high.empty()) {
        r.P = 0;
        listsRanOut = true;
      } else {
        // The rarest name gives up its front positions to the chosen one. With a best count of 2,
        // k starts at 2 and a single swap brings it to 3, which ends all the loops.
        Group lowG = low.front();
        int k = best.count;
        for (int scan = 0; scan < lowG.count && k < 3; ++scan) {
          int before = k;
          for (int f = 0; f < F && k < 3; ++f) {
            int l = 0;
            if (!anyDestroyable) {
              while (l < static_cast<int>(stacks[f].size()) &&
                     std::none_of(stacks[f][l].begin(), stacks[f][l].end(), [](int e) { return e >= 0; }))
                ++l;
            }
            if (l >= static_cast<int>(stacks[f].size())) continue;
            for (int c = 0; c < static_cast<int>(stacks[f][l].size()) && k < 3; ++c) {
              if (!Named({f, l, c}, lowG.name)) continue;
              Pos src;
              if (!findSource(best.name, src)) continue;
              // Entries are swapped, never copied, so the number of items of each name on the
              // board stays the same.
              std::swap(Ref({f, l, c}), Ref(src));
              r.topUpSwaps.push_back({Pos{f, l, c}, src});
              ++k;
            }
          }
          if (k == before) break;  // a scan that moved nothing finds nothing the next time either
        }
        // The donor leaves both lists even when the top-up fell short of three, so it is used
        // neither as a later target nor as a later donor.
        drop(low, lowG.name);
        drop(high, lowG.name);
      }
    }
    drop(high, best.name);
  }

  bool run = r.P > 0 && !listsRanOut;
  if (!anyDestroyable && run && (high.empty() || low.empty())) {
    r.P = 0;
    run = false;
  }
  r.pairingRan = run;
  if (!run) return;

  // There can be fewer targets than P, since the top-up loop stops once the high list is empty.
  int pairs = std::min<int>(r.P, static_cast<int>(r.targets.size()));
  for (int j = 0; j < pairs; ++j) {
    const std::string& name = r.targets[j];
    bool done = false;
    for (int f = 0; f < F && !done; ++f) {
      // m counts copies over all layers of the frame walked so far, while the spare is the last
      // position seen that does not hold the name, which may be an empty one.
      int m = 0;
      int spareLayer = -1, spareCol = -1;
      for (int l = 0; l < static_cast<int>(stacks[f].size()) && !done; ++l) {
        for (int c = 0; c < static_cast<int>(stacks[f][l].size()); ++c) {
          if (Named({f, l, c}, name))
            ++m;
          else {
            spareLayer = l;
            spareCol = c;
          }
        }
        if (m > 1) {
          done = true;
        } else if (m == 1 && spareLayer == l) {
          bool found = false;
          for (int g = 0; g < F && !found; ++g)
            for (int l2 = 0; l2 < static_cast<int>(stacks[g].size()) && !found; ++l2) {
              // A copy at the same depth is left out in each stack, so the second copy comes from
              // a different layer index.
              if (l2 == l) continue;
              for (int c2 = 0; c2 < static_cast<int>(stacks[g][l2].size()); ++c2)
                if (Named({g, l2, c2}, name)) {
                  Pos copy{g, l2, c2}, spare{f, l, spareCol};
                  std::swap(Ref(spare), Ref(copy));
                  r.pairSwaps.push_back({spare, copy});
                  found = true;
                  break;
                }
            }
          if (found) spareLayer = -1;  // the spare now holds the copy
        }
      }
    }
  }
}

ShuffleModel::Result ShuffleModel::Run() {
  Result r;
  Census(r);
  // K is 0 only when fewer than three front items were counted; the stacks then stay as given.
  if (r.K > 0) Rearrange(r);
  return r;
}

}  // namespace sw
