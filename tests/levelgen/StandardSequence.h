#pragma once
// The standard level sequence (what ./play serves), made once per test program; levels are
// independent, so they are made in parallel.
#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "content/levels/LevelGenerator.h"

namespace sw {

inline const std::vector<GeneratedLevel>& StandardSequence() {
  static const std::vector<GeneratedLevel> levels = [] {
    const int count = LevelGenerator::kStandardCount;
    std::vector<std::optional<GeneratedLevel>> made(static_cast<size_t>(count));
    std::atomic<int> next{0};
    unsigned workers = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < workers; ++w)
      pool.emplace_back([&] {
        for (int i = next++; i < count; i = next++)
          made[static_cast<size_t>(i)] = LevelGenerator::Make(i + 1);
      });
    for (auto& t : pool) t.join();
    std::vector<GeneratedLevel> out;
    for (auto& m : made)
      if (m) out.push_back(std::move(*m));
    return out;
  }();
  return levels;
}

}  // namespace sw
