/*
 * Tests where log lines go and in which order end-of-update hooks run. LogCapture gathers lines in
 * memory, while the file tests open a log in a temporary folder, write to it, close it and read it
 * back. Echo and verbose are settings shared by the whole process, so each test that changes them
 * sets them back.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/Log.h"

using namespace sw;

TEST(Log, CaptureSeesLinesFromEveryThreadWithTheirLevel) {
  LogCapture capture;
  Debug::SetEcho(false);
  Debug::Log("plain");
  std::thread t([] { Debug::LogError("from a thread"); });
  // Joining first makes sure that the second line is in before the capture is read.
  t.join();
  Debug::SetEcho(true);
  auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].level, LogLevel::Info);
  EXPECT_TRUE(capture.ContainsError("from a thread"));
  EXPECT_FALSE(capture.ContainsError("plain"));
}

#include "platform/UpdateHooks.h"

// The commit hook is added first and still runs second. The run after both removals must add
// nothing, and the hooks have to go before the local list they refer to does.
TEST(UpdateHooksTest, CommitPhaseRunsAfterPollingWhateverTheRegistrationOrder) {
  std::vector<std::string> order;
  int commit = sw::UpdateHooks::AddEndOfUpdate([&] { order.push_back("commit"); }, sw::UpdateHooks::Commit);
  int poll = sw::UpdateHooks::AddEndOfUpdate([&] { order.push_back("poll"); });
  sw::UpdateHooks::RunEndOfUpdate();
  sw::UpdateHooks::Remove(commit);
  sw::UpdateHooks::Remove(poll);
  sw::UpdateHooks::RunEndOfUpdate();
  EXPECT_EQ(order, (std::vector<std::string>{"poll", "commit"}));
}

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
// A file that cannot be opened reads as empty text.
std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

TEST(Log, VerboseLinesReachTheFileAndStderrOnlyWhenAskedButCapturesAlways) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("sw-log-verbose-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  LogCapture capture;
  Debug::SetEcho(false);
  ASSERT_TRUE(Debug::OpenLogFile(dir / "game.log"));
  // Logged while verbose is off: it must be absent from the file and yet present in the capture.
  Debug::LogVerbose("Empty Slot...");
  Debug::LogWarning("a warning");
  Debug::SetVerbose(true);
  Debug::LogVerbose("Sound added with name x");
  Debug::SetVerbose(false);
  // Closed before reading, so that no line is still waiting in a buffer.
  Debug::CloseLogFile();
  Debug::SetEcho(true);
  std::string text = ReadAll(dir / "game.log");
  EXPECT_EQ(text.find("Empty Slot"), std::string::npos) << text;
  EXPECT_NE(text.find("WARNING: a warning"), std::string::npos) << text;
  EXPECT_NE(text.find("Sound added with name x"), std::string::npos) << text;
  EXPECT_TRUE(capture.Contains("Empty Slot..."));
  fs::remove_all(dir);
}

TEST(Log, TheLogFileRotatesAndStaysBounded) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("sw-log-rotate-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::uintmax_t limit = 4096;
  {
    // Writes 4087 bytes, just under the limit, so the first new lines already force a rotation.
    // The unnamed stream closes at the end of the statement.
    std::ofstream(dir / "game.log") << std::string(limit - 10, 'o') << "\n";  // an earlier run's log
  }
  Debug::SetEcho(false);
  ASSERT_TRUE(Debug::OpenLogFile(dir / "game.log", limit));
  // Close to 24000 characters in all, several times the limit, so more than one rotation takes
  // place.
  for (int i = 0; i < 500; ++i) Debug::Log("line " + std::to_string(i) + std::string(40, '.'));
  Debug::Log(std::string(100000, 'x'));  // one runaway line
  Debug::Log("the last line");
  Debug::CloseLogFile();
  Debug::SetEcho(true);
  ASSERT_TRUE(fs::exists(dir / "game.log.1"));
  EXPECT_FALSE(fs::exists(dir / "game.log.2")) << "one old file is kept";
  // Looser than the limit, because a line cut at 8192 characters is by itself longer than 4096.
  EXPECT_LE(fs::file_size(dir / "game.log"), 10000u);
  EXPECT_LE(fs::file_size(dir / "game.log.1"), 10000u);
  std::string current = ReadAll(dir / "game.log"), old = ReadAll(dir / "game.log.1");
  EXPECT_NE(current.find("the last line"), std::string::npos);
  EXPECT_EQ(current.find("ooo"), std::string::npos) << "the earlier run's log was rotated away";
  EXPECT_EQ((current + old).find("line 10" + std::string(40, '.')), std::string::npos)
      << "early lines rotated out";
  EXPECT_NE((current + old).find(std::string(8192, 'x') + " [...]"), std::string::npos)
      << "the runaway line is cut";
  fs::remove_all(dir);
}
