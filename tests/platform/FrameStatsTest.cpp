// Frame statistics: each frame's work time with the scene and last event it ran in, the summary and
// the file --stats writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "EngineFixture.h"
#include "platform/FrameStats.h"
#include "platform/Scene.h"
#include "platform/formats/JsonRecord.h"

using namespace sw;
namespace fs = std::filesystem;

namespace {
// One frame that takes at least `ms` of work.
void Frame(int ms) {
  FrameStats::BeginFrame();
  FrameStats::BeginFrame();  // the engine's step inside the window's frame: one frame
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  FrameStats::EndFrame();
  FrameStats::EndFrame();
}
}  // namespace

class FrameStatsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    FrameStats::Reset();
  }
  void TearDown() override {
    FrameStats::WriteOnFinish("");
    FrameStats::Reset();
    EngineTest::TearDown();
  }
};

TEST_F(FrameStatsTest, TheWorstFrameIsNamedByTheSceneAndEventItRanInAndTheFileHoldsEveryFrame) {
  SceneManager::RegisterScene("Board", [](Scene&) {});
  SceneManager::LoadScene("Board");
  Step();
  FrameStats::Reset();
  fs::path file = fs::temp_directory_path() / ("frame-stats-" + std::to_string(::getpid()) + ".json");
  FrameStats::WriteOnFinish(file.string());
  Frame(0);
  FrameStats::Note("level started: 3");
  Frame(0);
  Frame(0);
  FrameStats::Note("panel opened: PausePanel/Panel");
  Frame(40);
  Frame(0);
  ASSERT_EQ(FrameStats::frames().size(), 5u) << "nested frames count once";

  auto s = FrameStats::Summarize();
  EXPECT_EQ(s.worstFrame, 3u);
  EXPECT_GE(s.worst, 35);
  EXPECT_EQ(s.worstScene, "Board");
  EXPECT_EQ(s.worstEvent, "panel opened: PausePanel/Panel");
  EXPECT_EQ(s.over33, 1u);
  EXPECT_LT(s.p50, s.worst);
  EXPECT_EQ(s.p99, s.worst) << "nearest rank: the 99th of five frames is the slowest";
  EXPECT_GT(s.peakMiB, 0);

  ASSERT_TRUE(FrameStats::Finish());
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto j = ParseJson(text);
  ASSERT_TRUE(j) << text;
  EXPECT_EQ((*j)["frames"], 5);
  ASSERT_EQ((*j)["frameMs"].size(), 5u);
  EXPECT_GE((*j)["frameMs"][3].get<double>(), 35);
  EXPECT_EQ((*j)["worst"]["event"], "panel opened: PausePanel/Panel");
  EXPECT_EQ((*j)["worst"]["frame"], 3);
  // Frame i is in the last event whose first frame is at most i.
  const auto& events = (*j)["events"];
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[events.size() - 2]["text"], "level started: 3");
  EXPECT_EQ(events[events.size() - 2]["frame"], 1);
  EXPECT_EQ(events.back()["frame"], 3);
  EXPECT_GT((*j)["peakMemoryMiB"].get<double>(), 0);
  fs::remove(file);
  FrameStats::WriteOnFinish("");
  Frame(0);
  EXPECT_TRUE(FrameStats::Finish()) << "nothing asked: nothing written";
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(FrameStatsTest, AFileThatCannotBeWrittenIsAnErrorAndTheGameGoesOn) {
  Frame(0);
  LogCapture log;
  // Beneath a plain file: no folder can be made there, not even by root.
  fs::path file = fs::temp_directory_path() / ("frame-stats-file-" + std::to_string(::getpid()));
  std::ofstream(file) << "x";
  FrameStats::WriteOnFinish((file / "stats.json").string());
  EXPECT_FALSE(FrameStats::Finish());
  EXPECT_TRUE(log.ContainsError("frame statistics could not be written"));
  fs::remove(file);
}

TEST_F(FrameStatsTest, TheOverlayShowsTheFrameTimeAndMemory) {
  FrameStats::SetOverlay(true);
  Frame(5);
  std::string text = FrameStats::OverlayText();
  EXPECT_NE(text.find("frame "), std::string::npos) << text;
  EXPECT_NE(text.find("memory "), std::string::npos) << text;
  EXPECT_NE(text.find("MiB"), std::string::npos) << text;
  FrameStats::ToggleOverlay();
  EXPECT_FALSE(FrameStats::overlayShown());
}
