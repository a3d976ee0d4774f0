// The SDK's core: containers, files, the data pool, the main-thread queue, the host's stop and
// continue, and the start-up states.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "platform/GameObject.h"
#include "platform/formats/Files.h"
#include "sdk/QActions.h"
#include "sdk/QContainers.h"
#include "sdk/QDataPool.h"
#include "sdk/QFile.h"
#include "sdk/QGameObj.h"
#include "sdk/QLogger.h"
#include "sdk/QRepos.h"
#include "sdk/QThreadService.h"
#include "sdk/QuorvelMain.h"
#include "sdk/SdkFixture.h"

using namespace sw;
namespace fs = std::filesystem;

// Exercises the SDK's building blocks from the bottom up: containers and locks, files, the data
// pool kept in one of those files, the main-thread queue, the host that drives it each frame, and
// the start-up sequence. Tests on SdkTest get their own data folder and a reset SDK, while those
// on plain TEST use objects that need neither. Much of the SDK's state is static, so a restart is
// imitated with Unload, and log messages are checked through a LogCapture that must exist before
// the call that logs.
TEST(QContainers, ALimitQueueKeepsTheNewestLimitPlusOne) {
  QLimitQueue<int> q(100);
  // The numbers 0 to 101 go in, one more than the queue holds, so 0 is dropped and 1 to 101 stay:
  // 101 items for a limit of 100.
  for (int i = 0; i < 102; ++i) q.Enqueue(i);
  auto all = q.Snapshot();
  ASSERT_EQ(all.size(), 101u) << "101 wait, not 100";
  EXPECT_EQ(all.front(), 1) << "only the oldest went";
  EXPECT_EQ(all.back(), 101);
  EXPECT_EQ(q.Clear(), all) << "clear hands back the items in order";
  EXPECT_EQ(q.Count(), 0u);
}

// An absent key hands the callback a default value of 0 with has set to false, so three calls
// store 10, 20 and 30.
TEST(QContainers, ComputeSeesWhetherTheKeyWasThere) {
  QDictionary<std::string, int> d;
  std::vector<bool> seen;
  for (int i = 0; i < 3; ++i)
    d.Compute("k", [&](bool has, const int& v) {
      seen.push_back(has);
      return v + 10;
    });
  EXPECT_EQ(seen, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(d.Get("k"), 30);
  // The key exists, so its value comes back and the -1 is not used.
  EXPECT_EQ(d.ComputeIfAbsent("k", [] { return -1; }), 30);
  EXPECT_EQ(d.ComputeIfPresent("none", [](const int& v) { return v; }), std::nullopt);
  EXPECT_EQ(d.GetOrSet("new", 5), 5);
  // The second call finds 5 already stored and leaves it; 6 is dropped.
  EXPECT_EQ(d.GetOrSet("new", 6), 5);
}

// Eight threads add 1 five hundred times each, which gives 4000 only if Compute holds its lock
// from the read to the write. Two threads that read the same value would otherwise lose one of the
// additions.
TEST(QContainers, ManyThreadsLoseNoUpdate) {
  QDictionary<std::string, int> d;
  QQueue<int> q;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        d.Compute("n", [](bool, const int& v) { return v + 1; });
        q.Enqueue(t * 1000 + i);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(d.Get("n"), 4000);
  EXPECT_EQ(q.Count(), 4000u);
}

TEST(QContainers, LockAllKeyWaitsForEveryKeyHolder) {
  LockMap<std::string> locks;
  std::atomic<bool> allTaken{false};
  // Declared outside the block so that it can be joined after the key is released. Joining while
  // the key is held would wait forever, since the thread is itself waiting for that key.
  std::thread other;
  {
    auto held = locks.LockKey("a");
    other = std::thread([&] {
      auto all = locks.LockAllKey();
      allTaken = true;
    });
    // Gives the other thread time to reach LockAllKey before the flag is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(allTaken) << "the lock over all keys waits while one key is held";
  }
  other.join();
  EXPECT_TRUE(allTaken);
}

TEST(QContainers, AHandlerMayUnsubscribeItselfAndAFailureSparesTheOthers) {
  QEvent<> e;
  int calls = 0, errors = 0;
  // Exists before Subscribe returns because the handler captures it by reference and reads the id
  // only when it is raised.
  int self = 0;
  self = e.Subscribe([&] {
    ++calls;
    e.Unsubscribe(self);
  });
  e.Subscribe([] { throw std::runtime_error("boom"); });
  e.Subscribe([&] { ++calls; });
  e.Raise([&](std::exception_ptr) { ++errors; });
  e.Raise([&](std::exception_ptr) { ++errors; });
  // The first raise runs the handler that removes itself and the last one, the second raise only
  // the last: 2 + 1. The throwing handler stays subscribed and reports an error in both.
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(errors, 2);
}

TEST_F(SdkTest, FileNamesGetOneTxtAndLiveUnderData) {
  EXPECT_EQ(QFile("Queue").path(), dir() / "data" / "Queue.txt");
  EXPECT_EQ(QFile("Queue.txt").path(), dir() / "data" / "Queue.txt") << "no second extension";
  EXPECT_EQ(QFile::Join({"Sdk", "Data"}).path(), dir() / "data" / "Sdk" / "Data.txt");
  // A leading slash does not make the name absolute; the root is dropped and the rest is placed
  // under the data folder.
  EXPECT_EQ(QFile("/etc/passwd").path(), dir() / "data" / "etc" / "passwd.txt") << "never outside the folder";
}

TEST_F(SdkTest, FileSaveAppendLoadDelete) {
  LogCapture log;
  QFile f("notes");
  EXPECT_EQ(f.Load(), std::nullopt);
  EXPECT_TRUE(log.Contains("Failed to load file from: " + f.path().string()));
  ASSERT_TRUE(f.Save(Json{{"a", 1}}));
  EXPECT_EQ(f.Load(), R"({"a":1})");
  // Save replaces the JSON written before, and a string is written as it is, without JSON quotes,
  // so the later Append gives xy.
  ASSERT_TRUE(f.Save(std::string("x")));
  ASSERT_TRUE(f.Append("y"));
  EXPECT_EQ(f.Load(), "xy");
  for (const auto& e : fs::directory_iterator(f.path().parent_path()))
    EXPECT_EQ(e.path().filename(), "notes.txt") << "no temporary file is left beside it";
  EXPECT_TRUE(f.Delete());
  EXPECT_FALSE(f.Exists());
}

TEST_F(SdkTest, DataPoolIsWrittenOnlyWhenSavedAndReadBackAfterARestart) {
  auto& pool = QDataPool::Instance();
  pool.Set("k", 5);
  // The key is absent, so the count starts at 1, which is the value read back after the reload.
  pool.Compute("n", [](bool has, const Json& v) { return Json(has ? v.get<int>() + 1 : 1); });
  QFile file = QFile::Join({"Sdk", "Data"});
  EXPECT_FALSE(file.Exists()) << "nothing is written before the game stops";
  LogCapture log;
  ASSERT_TRUE(pool.Save());
  EXPECT_TRUE(log.Contains("Save Data finished"));
  // Forgets the values in memory, so the reads below can only be answered from the file.
  pool.Unload();  // as a new run would
  EXPECT_EQ(pool.GetInt("k"), 5);
  EXPECT_EQ(pool.GetInt("n"), 1);
  EXPECT_TRUE(pool.Delete("k"));
  EXPECT_FALSE(pool.HasKey("k"));
}

TEST_F(SdkTest, ADamagedDataFileIsMovedAsideAndThePoolStartsEmpty) {
  QFile file = QFile::Join({"Sdk", "Data"});
  // JSON cut off in the middle, as a half-written file would be.
  ASSERT_TRUE(file.Save(std::string("{\"k\": 1, ")));
  LogCapture log;
  // The pool loads its file at the first access, so this call is what finds the damage. The
  // capture has to be in place before it.
  EXPECT_FALSE(QDataPool::Instance().HasKey("k"));
  EXPECT_TRUE(log.ContainsError("is damaged"));
  EXPECT_FALSE(file.Exists()) << "the damaged file is kept aside, not read again";
  bool aside = false;
  for (const auto& e : fs::directory_iterator(file.path().parent_path()))
    aside = aside || e.path().filename().string().rfind("Data.txt.damaged-", 0) == 0;
  EXPECT_TRUE(aside);
}

// Too large to read is damaged too: the file is kept aside under a name of its own, never replaced
// by the next save.
TEST_F(SdkTest, ADataFileOverTheSizeLimitIsMovedAsideNotOverwritten) {
  QFile file = QFile::Join({"Sdk", "Data"});
  // This is valid JSON, so only its size can condemn it. The wrapping adds 8 characters to the
  // limit, making 8388616 bytes against 8388608.
  const std::string big = R"({"k":")" + std::string(QFile::kMaxBytes, 'x') + R"("})";
  ASSERT_TRUE(file.Save(big));
  LogCapture log;
  auto& pool = QDataPool::Instance();
  EXPECT_FALSE(pool.HasKey("k"));
  EXPECT_TRUE(log.ContainsError("The SDK data file " + file.path().string() + " is damaged (" +
                                std::to_string(big.size()) +
                                " bytes, over the limit of 8388608); moved to "));
  pool.Set("fresh", 1);
  // Writes a new file under the normal name; the old content must survive this under its other
  // name.
  ASSERT_TRUE(pool.Save());
  std::vector<fs::path> aside;
  for (const auto& e : fs::directory_iterator(file.path().parent_path()))
    if (e.path().filename().string().rfind("Data.txt.damaged-", 0) == 0) aside.push_back(e.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(Files::ReadText(aside[0]), big) << "the old file is kept whole";
  pool.Unload();
  EXPECT_EQ(pool.GetInt("fresh"), 1);
}

// A counter of the wrong type is read as its default (and a new count starts from it), with a
// warning naming the key and what it held, never silently.
TEST_F(SdkTest, ACounterOfTheWrongTypeIsReportedNotResetSilently) {
  // One key with a value of the wrong type, the call that reads it, and the warning expected
  // without the file path, which the loop adds.
  struct Case {
    const char* key;
    Json stored;
    std::function<void()> use;
    std::string warning;
  };
  const Case cases[] = {
      {QPlayerInfoRepo::kSessionCount, "abc", [] { QPlayerInfoRepo::BeginSession(); },
       R"(SDK data: Session_Count holds "abc", not a count)"},
      {QPlayerInfoRepo::kMaxLevel, Json::array({7}), [] { QPlayerInfoRepo::RaiseMaxLevel(3); },
       "SDK data: Analytic_SDK_Data_Max_Level holds [7], not a level number"},
      {"Analytic_SDK_Data_Inter_Count", true,
       [] { (void)QDataPool::Instance().GetInt("Analytic_SDK_Data_Inter_Count"); },
       "SDK data: Analytic_SDK_Data_Inter_Count holds true, not a number"},
      {QPlayerInfoRepo::kInstallVersion, 12, [] { (void)QPlayerInfoRepo::InstallVersion(); },
       "SDK data: Analytic_SDK_Data_Install_Version holds 12, not a text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    QDataPool::Instance().Set(c.key, c.stored);
    LogCapture log;
    c.use();
    EXPECT_TRUE(log.Contains(c.warning + " (" + QFile::Join({"Sdk", "Data"}).path().string() + ")"));
    // The bad value was never saved, so unloading discards it and the next case starts without it.
    QDataPool::Instance().Unload();
  }
  QDataPool::Instance().Set(QPlayerInfoRepo::kSessionCount, "abc");
  QPlayerInfoRepo::BeginSession();
  EXPECT_EQ(QPlayerInfoRepo::SessionCount(), 1) << "the count starts again from 0";
}

// A writer killed at any moment between (or during) two saves leaves a whole file: one of the
// states it saved, never a mix or half of one.
TEST_F(SdkTest, DataPoolSurvivesAKillBetweenSaves) {
  QFile file = QFile::Join({"Sdk", "Data"});
  for (int round = 0; round < 6; ++round) {
    // The child uses this pipe to say that its first save is done. Without that signal, the kill
    // could come before there is any file to check.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child stays in the endless loop below until it is killed, so it never gets to the checks
    // or the fixture's tear-down.
    if (child == 0) {
      close(ready[0]);
      auto& pool = QDataPool::Instance();
      for (int i = 0;; ++i) {
        // Every key holds the same number in one state; a torn write would mix them.
        for (int k = 0; k < 50; ++k) pool.Set("key" + std::to_string(k), i);
        // Makes each save larger and so longer, which gives the kill a better chance to land
        // inside one.
        pool.Set("padding", std::string(20000, 'p'));
        pool.Save();
        if (i == 0) {
          char c = 1;
          (void)!write(ready[1], &c, 1);  // the first save is done
          close(ready[1]);
        }
      }
    }
    // The parent must close its own copy of the write end. If the child died early, the read below
    // would otherwise block instead of reporting the end of the pipe.
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1) << "the writer saved once";
    close(ready[0]);
    // The six rounds wait 3, 10, 17, 24, 31 and 38 ms, so the kill falls at different points of
    // the save loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(3 + round * 7));  // kill somewhere in later saves
    kill(child, SIGKILL);
    // Waits until the child is really gone, so nothing is writing when the file is read, and
    // leaves no zombie process behind.
    waitpid(child, nullptr, 0);
    auto text = Files::ReadText(file.path());
    ASSERT_TRUE(text) << "round " << round;
    auto j = ParseJsonChecked(*text);
    ASSERT_TRUE(j && j->is_object()) << "round " << round << ": the file is whole";
    int first = (*j)["key0"].get<int>();
    for (int k = 0; k < 50; ++k) EXPECT_EQ((*j)["key" + std::to_string(k)], first) << "round " << round;
  }
}

TEST_F(SdkTest, AnActionInvokedOnTheMainThreadRunsAtOnceOthersAtTheNextFrame) {
  // Called on the test's own thread, which the service then treats as the main thread.
  QThreadService::Start();
  int ran = 0;
  QThreadService::Invoke([&] { ++ran; });
  EXPECT_EQ(ran, 1) << "on the main thread: at once";
  std::thread::id ranOn;
  // The join ends the thread before the count is read, and shows that Invoke does not wait for the
  // action to run.
  std::thread([&] { QThreadService::Invoke([&] { ranOn = std::this_thread::get_id(); }); }).join();
  EXPECT_EQ(QThreadService::Waiting(), 1u) << "from another thread: queued";
  QThreadService::RunQueued();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(SdkTest, TheHostRunsTheQueueEachFrame) {
  QGameObj* host = QGameObj::Create();
  ASSERT_TRUE(host);
  int frames = 0, ran = 0;
  QGameObj::OnUpdate().Subscribe([&] { ++frames; });
  // The action is queued before the first frame. Two frames then run it once, while the update
  // event is raised in both.
  std::thread([&] { QThreadService::Invoke([&] { ++ran; }); }).join();
  Step(2);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(frames, 2);
}

namespace {
// Serves as both kinds of service and writes to a list shared with the event handlers, so the
// order across services and events can be compared. The list is not owned and must outlive the
// host's use of it. With fail set, OnTerminal records its call before it throws.
struct Order : ITerminalService, IPioneerService {
  std::vector<std::string>* log;
  std::string name;
  bool fail = false;
  Order(std::vector<std::string>* l, std::string n, bool f = false) : log(l), name(std::move(n)), fail(f) {}
  void OnTerminal() override {
    log->push_back(name + " terminal");
    if (fail) throw std::runtime_error("terminal failed");
  }
  void OnPioneer() override { log->push_back(name + " pioneer"); }
};
}  // namespace

TEST_F(SdkTest, StopRaisesThenTerminatesContinuePioneersThenRaises) {
  std::vector<std::string> order;
  QGameObj* host = QGameObj::Create();
  QGameObj::AddTerminal(std::make_shared<Order>(&order, "a", true));
  QGameObj::AddTerminal(std::make_shared<Order>(&order, "b"));
  QGameObj::AddPioneer(std::make_shared<Order>(&order, "c"));
  QGameObj::OnGameStop().Subscribe([&] { order.push_back("stop"); });
  QGameObj::OnGameContinue().Subscribe([&] { order.push_back("continue"); });
  LogCapture log;
  host->OnApplicationPause(true);
  host->OnApplicationFocus(false);  // the same stop: reported once
  // One continue answers the pause and the focus loss together, although focus was never given
  // back.
  host->OnApplicationPause(false);
  EXPECT_EQ(order, (std::vector<std::string>{"stop", "a terminal", "b terminal", "c pioneer", "continue"}));
  EXPECT_TRUE(log.ContainsError("terminal failed")) << "a failing service is logged and the rest still run";
  EXPECT_TRUE(log.Contains("On Game Stop"));
  EXPECT_TRUE(log.Contains("On Game Continue"));
  EXPECT_TRUE(QFile::Join({"Sdk", "Data"}).Exists()) << "the data pool saves itself at the stop";
}

TEST_F(SdkTest, QuitClearsRunningAndStops) {
  QGameObj* host = QGameObj::Create();
  int stops = 0, continues = 0;
  QGameObj::OnGameStop().Subscribe([&] { ++stops; });
  QGameObj::OnGameContinue().Subscribe([&] { ++continues; });
  host->OnApplicationQuit();
  EXPECT_FALSE(QGameObj::ApplicationRunning);
  // Regaining focus would normally count as a continue; after the quit it must raise nothing.
  host->OnApplicationFocus(true);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(continues, 0) << "nothing continues after a quit";
}

namespace {
// Waits one frame, so a start is still processing when Init returns. The name is recorded before
// the throw, so a failing step still shows up in the list.
struct TestStep : IFInit {
  std::vector<std::string>* ran;
  std::string name;
  bool fail;
  TestStep(std::vector<std::string>* r, std::string n, bool f) : ran(r), name(std::move(n)), fail(f) {}
  Routine Init() override {
    co_await NextFrame{};
    ran->push_back(name);
    if (fail) throw std::runtime_error(name + " broke");
  }
  std::string TypeName() const override { return name; }
};
}  // namespace

TEST_F(SdkTest, StartUpRunsItsStepsInOrderOnceAndRaisesCompletion) {
  std::vector<std::string> ran;
  QuorvelMain::RegisterStep("one", [&] { return std::make_unique<TestStep>(&ran, "one", false); });
  QuorvelMain::RegisterStep("two", [&] { return std::make_unique<TestStep>(&ran, "two", false); });
  // A factory that throws costs only its own step, and the start still succeeds. A step that
  // throws while it runs fails the whole start, as the next test shows.
  QuorvelMain::RegisterStep("broken factory",
                            []() -> std::unique_ptr<IFInit> { throw std::runtime_error("no"); });
  int completions = 0;
  QuorvelMain::OnInitComplete().Subscribe([&] { ++completions; });
  QGameObj* host = QGameObj::Create();
  LogCapture log;
  EXPECT_TRUE(QuorvelMain::Init(host));
  EXPECT_EQ(QuorvelMain::InitState(), ExecState::Processing);
  EXPECT_FALSE(QuorvelMain::Init(host)) << "no second start while processing";
  Step(5);
  EXPECT_EQ(ran, (std::vector<std::string>{"one", "two"}));
  EXPECT_TRUE(QuorvelMain::InitComplete());
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(QuorvelMain::Init(host)) << "no start after success";
  Step(3);
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(log.Contains("Sdk Initialize Started"));
  EXPECT_TRUE(log.Contains("one initializing"));
  EXPECT_TRUE(log.Contains("two init complete"));
  EXPECT_TRUE(log.Contains("Initialize complete"));
  EXPECT_TRUE(log.ContainsError("Cannot create start-up step broken factory")) << "logged and skipped";
}

TEST_F(SdkTest, AFailingStepLeavesTheStartFailedAndItMayStartAgain) {
  std::vector<std::string> ran;
  bool breakIt = true;
  // The factory reads breakIt by reference and is called anew for each start, so clearing the flag
  // below mends the step for the second start.
  QuorvelMain::RegisterStep("flaky", [&] { return std::make_unique<TestStep>(&ran, "flaky", breakIt); });
  QuorvelMain::RegisterStep("after", [&] { return std::make_unique<TestStep>(&ran, "after", false); });
  int completions = 0;
  QuorvelMain::OnInitComplete().Subscribe([&] { ++completions; });
  QGameObj* host = QGameObj::Create();
  ASSERT_TRUE(QuorvelMain::Init(host));
  Step(5);
  EXPECT_EQ(QuorvelMain::InitState(), ExecState::Failed);
  EXPECT_FALSE(QuorvelMain::InitComplete());
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(ran, std::vector<std::string>{"flaky"}) << "later steps do not run";
  breakIt = false;
  ASSERT_TRUE(QuorvelMain::Init(host)) << "a failed start may start again";
  Step(5);
  EXPECT_TRUE(QuorvelMain::InitComplete());
  // One completion after two starts: the failed one raised none.
  EXPECT_EQ(completions, 1);
}

TEST(QLoggerTest, ColoursWrapTheMessageAndCompositeErrorsLogEachInnerOnce) {
  QLogger logger("red");
  EXPECT_EQ(logger.Format("hi"), "<color=red> hi </color>");
  QLogger::SetColored(false);
  EXPECT_EQ(logger.Format("hi"), "hi");
  // The switch is shared by all loggers, so it is turned back on for whatever runs next.
  QLogger::SetColored(true);
  LogCapture log;
  auto inner = [](const char* m) { return std::make_exception_ptr(std::runtime_error(m)); };
  logger.LogException(std::make_exception_ptr(QCompositeError({inner("first"), inner("second")})));
  try {
    // throw_with_nested needs an error in flight to wrap, hence the inner try. The outer catch
    // then receives the wrapper with its cause inside.
    try {
      throw std::runtime_error("the cause");
    } catch (...) {
      std::throw_with_nested(std::logic_error("the wrapper"));
    }
  } catch (...) {
    logger.LogException(std::current_exception());
  }
  auto lines = log.Lines();
  // Two lines from the composite and one from the wrapped error; the composite adds no line of its
  // own.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].text.find("first"), std::string::npos);
  EXPECT_NE(lines[1].text.find("second"), std::string::npos);
  EXPECT_NE(lines[2].text.find("the cause"), std::string::npos) << "the inner error of a wrapper";
}

TEST(QActionsTest, ActionsRecordResultsErrorsAndRunAfterTheirDelay) {
  auto ok = std::make_shared<UnitAction<int>>([] { return 7; });
  ok->Invoke();
  EXPECT_TRUE(ok->Done());
  EXPECT_EQ(ok->Result(), 7);
  auto bad = std::make_shared<UnitAction<int>>([]() -> int { throw std::runtime_error("x"); });
  bad->Invoke();
  // Done means the action has run, not that it succeeded; a failure shows in Exception and in the
  // missing result.
  EXPECT_TRUE(bad->Done());
  EXPECT_TRUE(bad->Exception());
  EXPECT_EQ(bad->Result(), std::nullopt);
  auto start = std::chrono::steady_clock::now();
  auto inner = std::make_shared<UnitAction<int>>([] { return 1; });
  DelayAction delay(60, inner);
  // Blocks the caller for the delay and then runs the inner action, so its result can be read
  // straight afterwards.
  delay.Invoke();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
  EXPECT_EQ(inner->Result(), 1);
  // Atomic because the repeated action counts on another thread while this one polls.
  std::atomic<int> runs{0};
  RepeatAction repeat(5, [&] { ++runs; });
  repeat.Start();
  while (runs < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  repeat.Cancel();
  // Read only after Cancel has returned, so a run that was still under way then would change the
  // count and fail the check.
  int after = runs;
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(runs, after) << "nothing runs after Cancel";
}
