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
