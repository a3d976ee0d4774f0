// Whole-program durability: real programs write the data folder and are killed with SIGKILL at random
// (seeded) moments; after every kill each value they reported committed must be there and every file
// must be whole. Rounds continue on the same folder, so each start also reopens what the kill left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/DataFolder.h"
#include "platform/device/Notifications.h"
#include "platform/formats/ArchiveCrypto.h"
#include "platform/formats/Files.h"
#include "platform/formats/JsonRecord.h"
#include "platform/formats/Zip.h"
#include "platform/store/Prefs.h"
#include "platform/store/Secrets.h"
#include "platform/testing/ServicesTestSupport.h"

namespace sw {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing::TempDir;

constexpr int kRounds = 20;
constexpr unsigned kSeed = 20261223;

// A program with pipes to its stdin and stdout, killed with SIGKILL when done with.
class Child {
 public:
  explicit Child(const std::vector<std::string>& argv) {
    ::signal(SIGPIPE, SIG_IGN);  // a child that died must not take the test with it
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], STDIN_FILENO);
      ::dup2(out[1], STDOUT_FILENO);
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDERR_FILENO);
      std::vector<char*> args;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
  }
  ~Child() {
    Kill();
    if (stdin_ >= 0) ::close(stdin_);
    if (stdout_ >= 0) ::close(stdout_);
  }
  bool Started() const { return pid_ > 0; }

  bool Send(const std::string& line) {
    std::string text = line + "\n";
    return ::write(stdin_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }
  // The next whole line, waiting until `deadline` at most.
  std::optional<std::string> ReadLine(Clock::time_point deadline) {
    for (;;) {
      if (auto at = buffer_.find('\n'); at != std::string::npos) {
        std::string line = buffer_.substr(0, at);
        buffer_.erase(0, at + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0 && !drained_) return std::nullopt;
      pollfd p{stdout_, POLLIN, 0};
      if (::poll(&p, 1, drained_ ? 0 : static_cast<int>(left)) <= 0) return std::nullopt;
      char chunk[4096];
      ssize_t n = ::read(stdout_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }
  // SIGKILL, then the lines it wrote before it died (a half line is dropped).
  std::vector<std::string> KillAndDrain() {
    Kill();
    drained_ = true;
    std::vector<std::string> lines;
    while (auto line = ReadLine(Clock::now())) lines.push_back(*line);
    return lines;
  }

 private:
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  pid_t pid_ = -1;
  int stdin_ = -1, stdout_ = -1;
  std::string buffer_;
  bool drained_ = false;
};

// A PNG that was written to the end: the signature and the closing IEND chunk.
bool IsCompletePng(const fs::path& file) {
  auto bytes = Files::ReadBytes(file);
  static const uint8_t kEnd[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  return bytes && bytes->size() > 8 + sizeof kEnd && (*bytes)[1] == 'P' && (*bytes)[2] == 'N' &&
         std::equal(std::begin(kEnd), std::end(kEnd), bytes->end() - sizeof kEnd);
}

// In-flight temporaries and staging folders a kill may leave; they are never read as data.
bool IsScratch(const std::string& name) {
  return !name.empty() && name[0] == '.' &&
         (name.find(".tmp-") != std::string::npos || name.rfind(".extract-", 0) == 0);
}

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(Durability, EveryDataFileSurvivesKillNine) {
  TempDir dir;
  fs::path data = dir.path() / "data";
  const std::string password = "durability-Pw1";

  // The level archive the writer downloads, decrypts and unpacks, as a content server would serve it.
  fs::path zipFile = dir.path() / "level.zip";
  const std::string bundle(20000, 'b'), info = "level one\n";
  {
    ZipWriter w(zipFile);
    ASSERT_TRUE(w.AddText("Level 1/v1/Level 1.bundle", bundle));
    ASSERT_TRUE(w.AddText("Level 1/v1/info.txt", info));
    ASSERT_TRUE(w.Close());
  }
  auto plainZip = *Files::ReadBytes(zipFile);
  auto archive = *ArchiveCrypto::Encrypt(plainZip, password);
  testing::TestServer server;
  server.server.Get("/files/level1", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(Text(archive), "application/octet-stream");
  });
  server.Start();

  std::mt19937 random(kSeed);
  std::uniform_int_distribution<int> delayMs(20, 400);
  std::optional<std::string> adid;
  // Each writer pass i commits pref i, secret i, notification i, ... in that order and reports each
  // step; after a kill a step holds its last reported value, or the value of the pass that had
  // reported the step before it.
  int count = 0;                              // highest committed "count" known
  int reportedPref = 0, token = 0, note = 0;  // last reported pref, secret and notification passes
  bool archived = false, zipped = false, unpacked = false;
  int linesSeen = 0;

  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round) + " (seed " + std::to_string(kSeed) + ")");
    int delay = delayMs(random);
    {
      Child writer({SHELFWISE_DURABILITY_WRITER_BIN, data.string(), server.Url("/files/level1"), password});
      ASSERT_TRUE(writer.Started());
      // The kill comes at a random moment after the writer is up (its first line).
      std::vector<std::string> lines;
      auto first = writer.ReadLine(Clock::now() + std::chrono::seconds(30));
      ASSERT_TRUE(first) << "the writer did not start";
      lines.push_back(*first);
      auto deadline = Clock::now() + std::chrono::milliseconds(delay);
      while (auto line = writer.ReadLine(deadline)) lines.push_back(*line);
      for (auto& line : writer.KillAndDrain()) lines.push_back(line);
      for (const auto& line : lines) {
        ++linesSeen;
        if (line.rfind("adid ", 0) == 0) {
          if (adid) EXPECT_EQ(line.substr(5), *adid) << "the advertising id changed";
          adid = line.substr(5);
        } else if (line.rfind("pref count ", 0) == 0) {
          count = reportedPref = std::stoi(line.substr(11));
        } else if (line.rfind("secret token tok-", 0) == 0) {
          token = std::stoi(line.substr(17));
        } else if (line.rfind("notification note-", 0) == 0) {
          note = std::stoi(line.substr(18));
        } else if (line == "file Level 1.archive") {
          archived = true;
        } else if (line == "file Level 1.zip") {
          zipped = true;
        } else if (line == "folder Level 1") {
          unpacked = true;
        } else {
          ADD_FAILURE() << "unexpected line from the writer: " << line;
        }
      }
    }

    // Settings: the last reported commit, or the one after it that committed just before the kill.
    {
      PrefsStore prefs(data / Prefs::kFileName);
      int stored = prefs.GetInt("count");
      EXPECT_GE(stored, count) << "a committed setting was lost";
      EXPECT_LE(stored, count + 1);
      if (stored > 0) EXPECT_EQ(prefs.GetString("text"), "value-" + std::to_string(stored));
      count = std::max(count, stored);
    }
    // Secrets and the notification schedule: written whole, never older than reported.
    if (token > 0) {
      SecretStore secrets(data / Secrets::kFileName);
      std::string stored = secrets.Get("token");
      EXPECT_TRUE(stored == "tok-" + std::to_string(token) || stored == "tok-" + std::to_string(reportedPref))
          << "secret token is '" << stored << "', last reported tok-" << token;
    }
    if (note > 0) {
      Notifications::Open(data / Notifications::kFileName);
      auto scheduled = Notifications::Scheduled();
      Notifications::Close();
      // The writer cancels the old notification before it schedules the next one.
      EXPECT_LE(scheduled.size(), 1u);
      if (!scheduled.empty())
        EXPECT_TRUE(scheduled[0].text == "note-" + std::to_string(note) ||
                    scheduled[0].text == "note-" + std::to_string(token))
            << scheduled[0].text << ", last reported note-" << note;
    }
    if (adid) {
      auto stored = Files::ReadText(data / "advertising_id");
      EXPECT_EQ(stored.value_or(""), *adid + "\n");
    }
    // Downloaded, decrypted and unpacked content: whole whenever it is there.
    if (archived || fs::exists(data / "Level 1.archive"))
      EXPECT_EQ(Files::ReadBytes(data / "Level 1.archive").value_or(std::vector<uint8_t>{}), archive);
    if (zipped || fs::exists(data / "Level 1.zip"))
      EXPECT_EQ(Files::ReadBytes(data / "Level 1.zip").value_or(std::vector<uint8_t>{}), plainZip);
    if (unpacked || fs::exists(data / "Level 1")) {
      EXPECT_EQ(Files::ReadText(data / "Level 1/v1/Level 1.bundle").value_or(""), bundle);
      EXPECT_EQ(Files::ReadText(data / "Level 1/v1/info.txt").value_or(""), info);
    }
    // Nothing else appears: in particular no file moved aside as damaged.
    static const std::set<std::string> kKnown = {"prefs.db",        "prefs.db-wal",   "prefs.db-shm",
                                                 "secrets.json",    "advertising_id", "notifications.json",
                                                 "Level 1.archive", "Level 1.zip",    "Level 1"};
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(data, ec)) {
      std::string name = entry.path().filename().string();
      EXPECT_TRUE(kKnown.count(name) || IsScratch(name)) << "unexpected file in the data folder: " << name;
    }
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GE(count, kRounds) << "the writer hardly got going; the kills came too early to test anything";
  EXPECT_GT(linesSeen, 0);
}

#ifdef SHELFWISE_SIM_BIN
// The headless driver starts slowly (it builds the scene and synthesizes the sounds), so it gets fewer
// rounds, each killed at a random moment after its first answer.
TEST(Durability, DriverSettingsAndScreenshotsSurviveKillNine) {
  constexpr int kDriverRounds = 6;
  TempDir dir;
  fs::path data = dir.path() / "data";
  fs::path shot = data / "board.png";
  std::mt19937 random(kSeed);
  std::uniform_int_distribution<int> delayMs(0, 1000);
  int acked = 0;  // highest "n" the driver answered for
  bool shotAcked = false;

  for (int round = 0; round < kDriverRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round) + " (seed " + std::to_string(kSeed) + ")");
    {
      Child sim({SHELFWISE_SIM_BIN, "--data", data.string()});
      ASSERT_TRUE(sim.Started());
      int delay = delayMs(random);
      std::optional<Clock::time_point> deadline;
      for (int n = acked + 1; !deadline || Clock::now() < *deadline; ++n) {
        auto wait = deadline.value_or(Clock::now() + std::chrono::seconds(60));
        if (!sim.Send(R"({"cmd":"prefs.set","key":"n","value":)" + std::to_string(n) + "}")) break;
        auto answer = sim.ReadLine(wait);
        if (!answer) break;
        ASSERT_EQ(*answer, R"({"ok":true})");
        acked = n;
        if (!deadline) deadline = Clock::now() + std::chrono::milliseconds(delay);
        if (!sim.Send(R"({"cmd":"screenshot","path":")" + shot.string() + R"("})")) break;
        answer = sim.ReadLine(*deadline);
        if (!answer) break;
        ASSERT_NE(answer->find(R"("ok":true)"), std::string::npos) << *answer;
        shotAcked = true;
      }
      ASSERT_TRUE(deadline) << "the driver never answered";
      sim.KillAndDrain();
    }
    PrefsStore prefs(data / Prefs::kFileName);
    int stored = prefs.GetInt("n");
    EXPECT_GE(stored, acked) << "a setting the driver answered for was lost";
    EXPECT_LE(stored, acked + 1);
    acked = std::max(acked, stored);
    if (shotAcked || fs::exists(shot)) EXPECT_TRUE(IsCompletePng(shot)) << "the screenshot is half-written";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(data, ec)) {
      std::string name = entry.path().filename().string();
      EXPECT_TRUE(name.rfind("prefs.db", 0) == 0 || name == "board.png" || name == "advertising_id" ||
                  name == "notifications.json" || name == DataFolder::kLockFileName || IsScratch(name))
          << "unexpected file in the data folder: " << name;
    }
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(acked, kDriverRounds) << "the driver hardly got going";
}
#endif

}  // namespace
}  // namespace sw
