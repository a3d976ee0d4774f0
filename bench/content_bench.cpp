// Preparing a level from an archive already on disk (decrypt, unzip, load the bundle, place it on the
// board), side by side with the two PBKDF2 derivations every archive needs; and making and proving
// the 200-level sequence.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "board/BoardSession.h"
#include "board/DefaultItemPack.h"
#include "content/LevelAsset.h"
#include "content/levels/LevelGenerator.h"
#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/formats/ArchiveCrypto.h"
#include "platform/formats/Files.h"
#include "platform/formats/Zip.h"
#include "platform/store/Prefs.h"

namespace {
namespace fs = std::filesystem;
using namespace sw;

const char* kPassword = "bench-password";
constexpr int kLevel = 100;

struct Fixture {
  fs::path dir, archive;
  BoardSession session;
  Fixture() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    dir = fs::temp_directory_path() / ("shelfwise-content-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir / "data");
    DataFolder::Set(dir / "data");
    Prefs::Open(dir / "prefs.db");
    Debug::SetEcho(false);
    session.Begin();
    // The archive as shelfwise-pack makes it: Level N/v1/Level N.bundle, zipped and sealed.
    auto level = LevelGenerator::Make(kLevel);
    std::string name = "Level " + std::to_string(kLevel);
    fs::path top = dir / "src" / name;
    fs::create_directories(top / "v1");
    ZipWriter bundle(top / "v1" / (name + ".bundle"));
    Json tpl = {{"name", name}, {"components", {{"LevelData", level->document}}}};
    bundle.AddText(name + ".json", tpl.dump(2));
    for (const auto& kind : LevelGenerator::KindPool()) {
      fs::path png = dir / (std::string(kind.name) + ".png");
      if (auto s = DefaultItemPack::Get(kind.name); s && s->SavePng(png.string()))
        if (auto bytes = Files::ReadBytes(png))
          bundle.AddFile("pictures/" + std::string(kind.name) + ".png", *bytes);
    }
    bundle.Close();
    ZipWriter::ZipFolder(top, dir / "level.zip", nullptr, name);
    archive = dir / ("1a2b3c4d_" + name + ".archive");
    ArchiveCrypto::EncryptFile(dir / "level.zip", archive, kPassword, nullptr);
  }
  ~Fixture() {
    session.End();
    Prefs::Close();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Fixture& F() {
  static Fixture f;
  return f;
}

void BM_PrepareLevelFromArchive(benchmark::State& state) {
  auto& f = F();
  fs::path out = f.dir / "unpacked";
  std::string name = "Level " + std::to_string(kLevel);
  for (auto _ : state) {
    auto sealed = Files::ReadBytes(f.archive);
    auto plain = ArchiveCrypto::Decrypt(*sealed, kPassword);
    if (!plain.ok()) state.SkipWithError("decrypt failed");
    Files::WriteAtomic(out / "level.zip", plain.plaintext);
    if (!ExtractZip(out / "level.zip", out).ok) state.SkipWithError("extract failed");
    std::string error;
    auto asset = LevelAsset::LoadBundle((out / name / "v1" / (name + ".bundle")).string(), &error);
    if (!asset) state.SkipWithError(error.c_str());
    f.session.Place(asset->level);
    asset->DressItems(f.session.levelRoot());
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
