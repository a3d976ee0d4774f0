// Preparing a level from an archive already on disk (decrypt, unzip, load the bundle, place it on the
// board), side by side with the two PBKDF2 derivations every archive needs; and making and proving
// the 200-level sequence.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "content/FileManager.h"
#include "content/GameResourcesManager.h"
#include "content/LevelAsset.h"
#include "content/levels/LevelGenerator.h"
#include "platform/DataFolder.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/formats/ArchiveCrypto.h"
#include "platform/formats/Files.h"
#include "platform/store/Prefs.h"
#include "progression/LevelManager.h"
#include "support/BoardSession.h"

namespace {
namespace fs = std::filesystem;
using namespace sw;

const char* kPassword = "bench-password";
constexpr int kLevel = 100;

struct Fixture {
  fs::path dir;
  std::string serverPath;  // the address whose archive is already in the data folder
  BoardSession session;
  GameObject* loader = nullptr;  // owns the bundle-loading routine, as the level manager would
  bool ready = false;
  Fixture() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    dir = fs::temp_directory_path() / ("shelfwise-content-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir / "data");
    fs::create_directories(dir / "levels");
    DataFolder::Set(dir / "data");
    Prefs::Open(dir / "prefs.db");
    Debug::SetEcho(false);
    session.Begin();
    loader = GameObject::Create("LevelLoader");
    loader->AddComponent<LevelPreparer>();
    // The archive exactly as shelfwise-pack makes it, kept in the data folder as if downloaded.
    auto level = LevelGenerator::Make(kLevel);
    if (!level) return;
    Json doc = level->document;
    doc["level_no"] = kLevel;
    if (!Files::WriteAtomic(dir / "levels" / "level_100.json", doc.dump())) return;
    std::string cmd = std::string("'") + SHELFWISE_PACK_BIN + "' build --levels '" +
                      (dir / "levels").string() + "' --out '" + (dir / "out").string() + "' --password '" +
                      kPassword + "' >/dev/null";
    if (std::system(cmd.c_str()) != 0) return;
    for (const auto& e : fs::directory_iterator(dir / "out" / "files")) {
      fs::copy_file(e.path(), dir / "data" / e.path().filename(), fs::copy_options::overwrite_existing);
      serverPath = "http://127.0.0.1:9/files/" + e.path().filename().string();
    }
    ready = !serverPath.empty();
  }
  ~Fixture() {
    session.End();
    Prefs::Close();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  struct LevelPreparer : Component {};
};

Fixture& F() {
  static Fixture f;
  return f;
}

// The level manager's path: the archive handler decrypts the kept archive and reads the level bundle
// from the zip in memory, the bundle is loaded by its routine (which waits one update), the level
// manager places the level on the board in the bundle's pictures, and the placed level starts.
void BM_PrepareLevelFromArchive(benchmark::State& state) {
  auto& f = F();
  if (!f.ready) return state.SkipWithError("the level archive could not be made");
  FileManager files;
  files.passwordSource = [] { return std::string(kPassword); };
  auto* owner = f.loader->GetComponent<Fixture::LevelPreparer>();
  for (auto _ : state) {
    bool placed = false, failed = false;
    std::string name = "Level " + std::to_string(kLevel);
    files.CheckBundle(
        f.serverPath, "LEVEL", 1, name + kAssetBundleExtension,
        [&](std::vector<uint8_t> bundle) {
          owner->StartCoroutine(GameResourcesManager::LoadLevelBundle(
              name, std::move(bundle),
              [&](const LevelAsset& asset) {
                if (auto* lm = LevelManager::instance.get()) {
                  placed = lm->LoadLevel(asset, lm->GetCurrentLevel()) != nullptr;
                }
              },
              [&] { failed = true; }));
        },
        [&](const std::string&) { failed = true; });
    for (int frame = 0; frame < 3 && !placed && !failed; ++frame) Engine::Step(1.f / 60);
    if (!placed) return state.SkipWithError("the level was not placed");
    Engine::Step(1.f / 60);  // the placed frames and items start
  }
}
BENCHMARK(BM_PrepareLevelFromArchive)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TwoPbkdf2Derivations(benchmark::State& state) {
  uint8_t salt1[8] = {1, 2, 3, 4, 5, 6, 7, 8}, salt2[8] = {8, 7, 6, 5, 4, 3, 2, 1};
  for (auto _ : state) {
    benchmark::DoNotOptimize(ArchiveCrypto::DeriveKey(kPassword, salt1));
    benchmark::DoNotOptimize(ArchiveCrypto::DeriveKey(kPassword, salt2));
  }
}
BENCHMARK(BM_TwoPbkdf2Derivations)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GenerateAndProve200Levels(benchmark::State& state) {
  for (auto _ : state) {
    long moves = 0;
    for (int n = 1; n <= 200; ++n) {
      auto level = LevelGenerator::Make(n);
      if (!level) state.SkipWithError("a level was not made");
      moves += level ? static_cast<long>(level->proof.moves.size()) : 0;
    }
    state.counters["moves"] = static_cast<double>(moves);
  }
}
BENCHMARK(BM_GenerateAndProve200Levels)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
