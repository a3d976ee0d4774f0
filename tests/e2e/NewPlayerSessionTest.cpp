// A new player's first session played by the game program itself (--play-session) headless against the
// local server, with --stats: the onboarding, levels 1-3 from home, a level with the pause panel, lost
// and retried, then a restart on the same data folder. No frame may take over 250 ms and the peak
// memory stays under 400 MiB, so a picture that makes frames slow (a 4x4 picture scaled by 5000 once
// became a 1.1 GB copy every frame of the onboarding) cannot come back unseen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "content/levels/LevelGenerator.h"
#include "platform/formats/JsonRecord.h"
#include "platform/testing/ServicesTestSupport.h"
#include "support/ServedContent.h"
#include "support/ServerProcess.h"

#if defined(SHELFWISE_BIN) && defined(SHELFWISE_SERVER_BIN) && defined(SHELFWISE_PACK_BIN)

using namespace sw;
namespace fs = std::filesystem;
using sw::testing::RunProgram;
using sw::testing::ServerProcess;
using sw::testing::TempDir;

namespace {
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SW_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SW_SANITIZED 1
#endif
#ifdef SW_SANITIZED
// The checked build runs every frame several times slower and holds shadow memory and freed blocks
// (its quarantine, kept small for the game below); a 1.1 GB copy still goes far past the bound.
constexpr double kFrameLimitMs = 1000, kPeakLimitMiB = 800;
#else
constexpr double kFrameLimitMs = 250, kPeakLimitMiB = 400;
#endif

struct Session {
  int exitCode = -1;
  std::string output;
  Json stats;
};

bool HasEvent(const Json& stats, const std::string& text) {
  for (const auto& e : stats["events"])
    if (e.value("text", "") == text) return true;
  return false;
}
}  // namespace

class NewPlayerSessionTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::unique_ptr<ServerProcess> server;
  fs::path password;

  void SetUp() override {
#ifdef SW_SANITIZED
    // Read by the game's own sanitizer when it starts (this program's has read its options already).
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "quarantine_size_mb=16").c_str(), 1);
#endif
    fs::path content = dir.path() / "content";
    ASSERT_EQ(sw::testing::WriteContentSources(content, {1, 2, 3, 4, 5, 6, 7, 8}), "");
    password = dir.path() / "archive-password";
    std::ofstream(password) << "new-player-session-password\n";
    fs::permissions(password, fs::perms::owner_read | fs::perms::owner_write);
    auto r = sw::testing::PackContent(SHELFWISE_PACK_BIN, content, {"--password-file", password.string()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    server =
        std::make_unique<ServerProcess>(std::vector<std::string>{"--content", (content / "out").string()});
    ASSERT_GT(server->port(), 0);
  }

  Session Play(int levels, const std::string& tag) {
    fs::path stats = dir.path() / (tag + "-stats.json");
    // Every frame drawn, as in a window: a headless run otherwise draws only for screenshots.
    auto r = RunProgram({SHELFWISE_BIN, "--headless", "--draw-every-frame", "--data",
                         (dir.path() / "data").string(), "--play-session", std::to_string(levels), "--stats",
                         stats.string(), "--server", server->Url(), "--mode", "testing",
                         "--archive-password-file", password.string()});
    Session s{r.exitCode, r.output, Json()};
    std::ifstream in(stats);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (auto j = ParseJson(text)) s.stats = *j;
    return s;
  }

  // Every frame under the limit (the slowest named with its scene and event) and the peak under its own.
  static void ExpectSmooth(const Session& s) {
    ASSERT_TRUE(s.stats.is_object()) << "no statistics written\n" << s.output;
    ASSERT_GT(s.stats.value("frames", 0), 600) << s.output;  // a restart to the home screen is some 1000
    const Json& worst = s.stats["worst"];
    // Judged by the main thread's CPU time: the tests share the machine, and a frame that waited for
    // a processor did no more work. A 1.1 GB copy a frame costs far more CPU than the bound.
    const Json& worstCpu = s.stats["worstCpu"];
    EXPECT_LE(worstCpu.value("ms", 1e9), kFrameLimitMs)
        << "frame " << worstCpu.value("frame", 0) << "; the slowest by the clock: frame "
        << worst.value("frame", 0) << " in " << worst.value("scene", "") << " after \""
        << worst.value("event", "") << "\", " << worst.value("ms", 0.0) << " ms";
    EXPECT_LE(worstCpu.value("ms", 1e9), worst.value("ms", 0.0) + 1)
        << "a frame's CPU time is within its time";
    double slowest = 0;
    for (const auto& ms : s.stats["frameMs"]) slowest = std::max(slowest, ms.get<double>());
    EXPECT_EQ(slowest, worst.value("ms", -1.0)) << "the summary names the slowest frame";
    EXPECT_GT(s.stats.value("peakMemoryMiB", 0.0), 1) << "the peak was read";
    EXPECT_LE(s.stats.value("peakMemoryMiB", 1e9), kPeakLimitMiB);
  }
};

TEST_F(NewPlayerSessionTest, NoFrameIsSlowAndMemoryStaysLowThroughTheFirstSessionAndARestart) {
  Session first = Play(3, "first");
  ASSERT_EQ(first.exitCode, 0) << first.output;
  ExpectSmooth(first);
  for (const char* step :
       {"onboarding level started: 1", "onboarding level started: 2", "onboarding level started: 3",
        "level started: 1", "level started: 2", "level started: 3", "level started: 4",
        "panel opened: PausePanel/Panel", "level lost: time", "panel opened: LevelFailedPanel/Panel"})
    EXPECT_TRUE(HasEvent(first.stats, step)) << "the session reached \"" << step << "\"";
  EXPECT_NE(first.output.find("frame statistics: "), std::string::npos) << "the summary is logged";

  // The game started again on the same data folder goes on at the stored level.
  Session again = Play(0, "restart");
  ASSERT_EQ(again.exitCode, 0) << again.output;
  ExpectSmooth(again);
  EXPECT_FALSE(HasEvent(again.stats, "onboarding level started: 1"));
  EXPECT_TRUE(HasEvent(again.stats, "level started: 5"));
  EXPECT_TRUE(HasEvent(again.stats, "level lost: time"));
}

#endif
