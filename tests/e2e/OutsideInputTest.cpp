// The built programs against hostile input: deep nesting, numbers out of range and bytes that are not
// UTF-8 end in a clear error, never in a crash.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/ServerProcess.h"
#include "platform/formats/JsonParse.h"
#include "platform/testing/ServicesTestSupport.h"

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
