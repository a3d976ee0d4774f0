// shelfwise-sounds RECIPES OUT_DIR: renders every sound recipe to OUT_DIR/<name>.wav, to listen to
// and to measure the game's sounds without running the game.
#include <cstdio>
#include <filesystem>

#include "services/SoundSynth.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s RECIPES OUT_DIR\n", argv[0]);
    return 2;
  }
  auto recipes = sw::SoundSynth::LoadRecipes(argv[1]);
  if (!recipes) return 1;
  std::error_code ec;
  std::filesystem::create_directories(argv[2], ec);
  for (auto& r : *recipes) {
    auto path = std::filesystem::path(argv[2]) / (r.name + ".wav");
    if (!sw::SoundSynth::WriteWav(path, sw::SoundSynth::Render(r))) return 1;
  }
  std::printf("%zu sounds in %s\n", recipes->size(), argv[2]);
  return 0;
}
