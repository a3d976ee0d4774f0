#include <gtest/gtest.h>

#include <thread>

#include "platform/Log.h"

using namespace sw;

TEST(Log, CaptureSeesLinesFromEveryThreadWithTheirLevel) {
  LogCapture capture;
  Debug::SetEcho(false);
  Debug::Log("plain");
  std::thread t([] { Debug::LogError("from a thread"); });
  t.join();
  Debug::SetEcho(true);
  auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].level, LogLevel::Info);
  EXPECT_TRUE(capture.ContainsError("from a thread"));
  EXPECT_FALSE(capture.ContainsError("plain"));
}

#include "platform/UpdateHooks.h"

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
