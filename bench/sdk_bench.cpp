// The publisher SDK's cost to the game: queueing one log from the main thread, writing a batch of
// 500 wrappers, and a steady gameplay update with the SDK's host and threads running beside it off.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "board/LevelLoader.h"
#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/store/Prefs.h"
#include "play/GameManager.h"
#include "scenes/GamePlayRuntime.h"
#include "scenes/GamePlayScene.h"
#include "sdk/LogSendService.h"
#include "sdk/QGameObj.h"
#include "sdk/QLogs.h"
#include "sdk/QuorvelManager.h"
#include "sdk/QuorvelSdk.h"
#include "sdk/QuorvelSettings.h"

namespace {
using namespace sw;

void FreshFolder(const char* name) {
  auto dir = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(dir);
  DataFolder::Set(dir);
  Debug::SetEcho(false);
  QuorvelSettings s;
  s.flushIntervalSeconds = 3600;  // no flush during a measurement; nothing to send to
  QuorvelSettings::Set(s);
}

// The game's call: QuorvelManager captures the arguments and hands the record to the builder thread.
void BM_QueueOneLogFromTheMainThread(benchmark::State& state) {
  FreshFolder("shelfwise-sdk-bench-queue");
  QuorvelSdk::ResetForTests();
  LogSendService::Instance().Start();
  auto* q = GameObject::Create("QuorvelManager")->AddComponent<QuorvelManager>();
  q->startSdk = false;
  int n = 0;
  for (auto _ : state) {
    q->QuorvelFunnelLog("Level_Funnel", "LVL_1_TO_5", 0, 0);
    if (++n % 512 == 0) {
      // Keep the builder's backlog small, out of the measured time.
      state.PauseTiming();
      LogSendService::Instance().Drain();
      q->logs.clear();
      state.ResumeTiming();
    }
  }
  QuorvelSdk::ResetForTests();
  DestroyImmediate(&q->gameObject());
}
BENCHMARK(BM_QueueOneLogFromTheMainThread)->Iterations(50000);

void BM_SerializeABatchOf500(benchmark::State& state) {
  FreshFolder("shelfwise-sdk-bench-batch");
  QuorvelSdk::ResetForTests();
  std::vector<DataWrapper> wrappers;
  for (int i = 0; i < 500; ++i)
    wrappers.push_back(DataWrapper::Of(QLogFactory::Level(i % 50 + 1, "normal", LevelStatus::Pass, 30)));
  size_t bytes = 0;
  for (auto _ : state) {
    std::string body = BatchText(wrappers);
    bytes = body.size();
    benchmark::DoNotOptimize(body);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  QuorvelSdk::ResetForTests();
}
BENCHMARK(BM_SerializeABatchOf500)->Unit(benchmark::kMillisecond);

// The same batch with every wrapper's own text written from scratch too (that part runs on the
// builder thread as each log is made, not at the flush).
void BM_EncodeAndSerializeABatchOf500(benchmark::State& state) {
  FreshFolder("shelfwise-sdk-bench-batch2");
  QuorvelSdk::ResetForTests();
  std::vector<QRecord> records;
  for (int i = 0; i < 500; ++i)
    records.push_back(QLogFactory::Level(i % 50 + 1, "normal", LevelStatus::Pass, 30));
  for (auto _ : state) {
    std::vector<DataWrapper> wrappers;
    wrappers.reserve(records.size());
    for (const auto& r : records) wrappers.push_back(DataWrapper::Of(r));
    std::string body = BatchText(wrappers);
    benchmark::DoNotOptimize(body);
  }
  QuorvelSdk::ResetForTests();
}
BENCHMARK(BM_EncodeAndSerializeABatchOf500)->Unit(benchmark::kMillisecond);

std::string LargestSample() {
  std::string best;
  int most = -1;
  for (auto& e : std::filesystem::directory_iterator(std::string(SHELFWISE_SOURCE_DIR) + "/assets/levels")) {
    auto r = LevelLoader::LoadFile(e.path().string());
    if (r.level && r.level->ItemCount() > most) {
      most = r.level->ItemCount();
      best = e.path().string();
    }
  }
  return best;
}

// Arg 0: no SDK; arg 1: the SDK's host each frame, its builder and flush threads running, and one
// log queued every 60 updates (about one a second of play).
void BM_SteadyGameplayUpdate(benchmark::State& state) {
  FreshFolder("shelfwise-sdk-bench-gameplay");
  Prefs::Open(DataFolder::Path() / "prefs.db");
  QuorvelSdk::ResetForTests();
  GamePlayRuntime session;
  session.Begin(GamePlayScene::SessionOptions());
  std::string error;
  if (!session.PlaceFile(LargestSample(), &error)) Debug::LogError(error);
  QuorvelManager* q = nullptr;
  if (state.range(0)) {
    QGameObj::Create();
    LogSendService::Instance().Start();
    q = GameObject::Create("QuorvelManager")->AddComponent<QuorvelManager>();
    q->startSdk = false;
  }
  session.Advance(1);
  GameManager::Current()->clock->currentTime = 1e6f;
  GameManager::Current()->startTimer = true;
  int n = 0;
  for (auto _ : state) {
    session.Step(1);
    if (q && ++n % 60 == 0)
      q->QuorvelResourceLog(FlowType::Source, "On_Level_Complete", "On_Level_Complete", "Coins", 5, 0);
  }
  session.End();
  QuorvelSdk::ResetForTests();
  Prefs::Close();
}
BENCHMARK(BM_SteadyGameplayUpdate)->Arg(0)->Arg(1);

}  // namespace
