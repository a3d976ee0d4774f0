// The built programs against hostile input: deep nesting, numbers out of range and bytes that are not
// UTF-8 end in a clear error, never in a crash.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/formats/JsonParse.h"
#include "platform/testing/ServicesTestSupport.h"
#include "support/ServerProcess.h"

using sw::testing::RunProgram;
using sw::testing::RunResult;
using sw::testing::TempDir;
namespace fs = std::filesystem;

namespace {
std::string Nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

void Write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

}  // namespace

#ifdef SHELFWISE_BIN
TEST(OutsideInput, GameRefusesBrokenLevelFilesWithAClearError) {
  TempDir dir;
  struct Case {
    const char* file;
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      // A nested position, 100,000 deep.
      {"nested.json",
       R"({"format":"shelfwise-level","version":1,"frames":[{"position":)" + Nested(100000) +
           R"(,"layers":[]}]})",
       "nested.json: /: nested deeper than 64 levels"},
      // A falling frame sent to infinity used to abort inside the physics engine.
      {"far.json", R"({"format":"shelfwise-level","version":1,"floor":{"y":-4},"frames":[{"position":[0,1e39],
          "isFrameDistroy":true,"layers":[["apple","apple","apple"]]}]})",
       "far.json: /frames/0/position/1: out of range: 1e+39"},
      {"timer.json",
       R"({"format":"shelfwise-level","version":1,"LevelData":{"Level_Complete_Time_Second":1e300},
          "frames":[{"position":[0,0],"layers":[["apple","apple","apple"]]}]})",
       "timer.json: /LevelData/Level_Complete_Time_Second: out of range"},
      // A good level with junk after a NUL byte: the NUL does not end the text.
      {"nul.json",
       R"({"format":"shelfwise-level","version":1,"frames":[{"position":[0,0],"layers":[["apple","apple","apple"]]}]})" +
           std::string("\0{{{{ not json", 14),
       "nul.json: /: a NUL byte at byte 108"},
  };
  for (const Case& c : cases) {
    Write(dir / c.file, c.text);
    auto r = RunProgram({SHELFWISE_BIN, "--headless", "--data", (dir / "data").string(), "--level",
                         (dir / c.file).string(), "--quit-after", "1"});
    EXPECT_EQ(r.exitCode, 1) << c.file << ":\n" << r.output;
    EXPECT_NE(r.output.find(c.error), std::string::npos) << r.output;
  }
}
#endif

#ifdef SHELFWISE_SIM_BIN
TEST(OutsideInput, DriverAnswersEveryLineWithValidJson) {
  TempDir dir;
  Write(dir / "bad-bytes.json", "{\"format\":\"shelfwise-level\",\"version\":1,\"name\":\"\xff\xfe\"}");
  Write(dir / "deep.json", Nested(100000));
  std::string place = R"({"cmd":"place","file":")";
  std::vector<std::string> lines = {place + (dir / "bad-bytes.json").string() + R"("})",
                                    place + (dir / "deep.json").string() + R"("})",
                                    "{\"cmd\":\"\xff\xfe\"}",
                                    std::string(100000, '['),
                                    R"({"cmd":"events"})",
                                    R"({"cmd":"quit"})"};
  std::string input;
  for (const auto& l : lines) input += l + "\n";
  Write(dir / "commands.txt", input);
  // Answers only: the driver's log lines go to stderr.
  auto r = RunProgram({SHELFWISE_SIM_BIN, "--data", (dir / "data").string()}, dir / "commands.txt", false);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  std::istringstream answers(r.output);
  std::string answer;
  size_t count = 0;
  while (std::getline(answers, answer)) {
    SCOPED_TRACE(answer);
    auto j = sw::ParseJsonChecked(answer);  // strict: text that is not UTF-8 is refused
    ASSERT_TRUE(j);
    EXPECT_EQ((*j)["ok"], count >= 4) << "line " << count;
    ++count;
  }
  EXPECT_EQ(count, lines.size());
}
#endif

#ifdef SHELFWISE_SERVER_BIN
TEST(OutsideInput, ServerAnswers400ToDeeplyNestedBodies) {
  sw::testing::ServerProcess server({});
  int port = server.port();
  ASSERT_GT(port, 0);

  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(10);
  const std::string nested = Nested(100000);  // 200 KB, within the batch route's body limit only
  const std::string deep = Nested(30000);     // 60 KB, within every JSON route's body limit
  struct Case {
    const char* route;
    std::string body;
    int status;
    std::string answer;
  };
  const Case cases[] = {
      {"/event-log-v2", deep, 400, "Invalid message: the body is not JSON: nested deeper than 64 levels"},
      {"/batch/event-log-v2", nested, 400, "nested deeper than 64 levels"},
      // Registration keeps its own answer to a body it cannot use.
      {"/api/v1/users/register", R"({"name":)" + deep + "}", 422, "Invalid registration"},
      {"/kapigateway/abtestingservice/sdk-request/get-config", R"({"properties":)" + deep + "}", 400,
       "Invalid config request"},
      // Nesting inside an event's data text is refused the same way.
      {"/event-log-v2",
       R"({"data":")" + std::string(70, '[') +
           R"(","event":"q_sdk_x","packageName":"p","platform":"linux","clientSendTime":1})",
       400, "member data must hold a JSON object"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.route);
    auto res = client.Post(k.route, k.body, "application/json");
    ASSERT_TRUE(res) << "no answer: the server went down";
    EXPECT_EQ(res->status, k.status) << res->body;
    EXPECT_NE(res->body.find(k.answer), std::string::npos) << res->body;
  }
  EXPECT_EQ(server.Stats().status, 200) << "the server is still up";
}
#endif

#ifdef SHELFWISE_SERVER_BIN
// stderr on a pipe that nobody reads fills after a thousand log lines or so; the answers go on, the
// lines that do not fit are dropped and counted, and the count reaches the log once it is read.
TEST(OutsideInput, ServerKeepsAnsweringWhenItsLogIsNotRead) {
  int log[2];
  ASSERT_EQ(::pipe2(log, O_CLOEXEC), 0);
  {
    sw::testing::ServerProcess server({}, true, log[1]);
    ASSERT_GT(server.port(), 0);
    httplib::Client client("127.0.0.1", server.port());
    client.set_connection_timeout(2);
    client.set_read_timeout(2);
    int answered = 0;
    const int kRequests = 3000;  // the pipe holds about 1,000 lines, the server's queue 1,024 more
    for (int i = 0; i < kRequests; ++i) {
      auto res = client.Get("/geo");
      if (!res || res->status != 200) break;
      ++answered;
    }
    EXPECT_EQ(answered, kRequests) << "the server stopped answering while its log was not read";
    auto stats = sw::ParseJsonChecked(server.Stats().body);
    ASSERT_TRUE(stats && stats->is_object());
    EXPECT_GT((*stats)["logLinesDropped"].get<int>(), 0);
    // Read at last: the log moves again and says how many lines it lost.
    ::fcntl(log[0], F_SETFL, O_NONBLOCK);
    std::string text;
    char buffer[65536];
    for (int i = 0; i < 200 && text.find("lines dropped") == std::string::npos; ++i) {
      ssize_t n = ::read(log[0], buffer, sizeof buffer);
      if (n > 0)
        text.append(buffer, static_cast<size_t>(n));
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(text.find("request log lines dropped: the log was not read fast enough"), std::string::npos);
  }
  ::close(log[0]);
  ::close(log[1]);
}
#endif

// Every target docs/fuzzing.md lists has its source, its seeds, and a campaign scripts/fuzz accepts.
TEST(OutsideInput, EveryDocumentedFuzzTargetCanBeRun) {
  const fs::path root = SHELFWISE_SOURCE_DIR;
  std::ifstream doc(root / "docs/fuzzing.md");
  std::set<std::string> documented;
  for (std::string line; std::getline(doc, line);) {
    if (line.rfind("| `", 0) != 0) continue;
    auto end = line.find('`', 3);
    if (end != std::string::npos) documented.insert(line.substr(3, end - 3));
  }
  ASSERT_GE(documented.size(), 7u) << "the table of targets in docs/fuzzing.md was not found";
  // Without arguments the script lists the targets it takes.
  auto usage = RunProgram({"bash", (root / "scripts/fuzz").string()});
  EXPECT_EQ(usage.exitCode, 2) << usage.output;
  auto open = usage.output.find("(TARGET: "), close = usage.output.find(')', open);
  ASSERT_NE(open, std::string::npos) << usage.output;
  std::istringstream list(usage.output.substr(open + 9, close - open - 9));
  std::set<std::string> accepted{std::istream_iterator<std::string>(list),
                                 std::istream_iterator<std::string>()};
  EXPECT_EQ(accepted, documented);
  for (const auto& target : documented) {
    SCOPED_TRACE(target);
    EXPECT_TRUE(fs::exists(root / "fuzz" / (target + ".cpp")));
    EXPECT_FALSE(fs::is_empty(root / "fuzz/corpus" / target));
  }
}
