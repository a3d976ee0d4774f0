/*
 * Runs HTTP requests against a local server and checks results, timing of callbacks and files on
 * disk. WebRequest works asynchronously: a test registers callbacks, calls Send and then runs the
 * end-of-update hooks until the request is done, which RunToEnd wraps up. HttpClient blocks
 * instead and returns the response directly. The routes of Server each provoke one situation, such
 * as an error status, a late answer or a broken transfer. Downloads are checked by listing the
 * folder, so a temporary file is noticed whatever its name.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

#include "platform/Log.h"
#include "platform/UpdateHooks.h"
#include "platform/formats/Files.h"
#include "platform/net/HttpClient.h"
#include "platform/net/WebRequest.h"
#include "platform/testing/ServicesTestSupport.h"

using namespace sw;
using sw::testing::PumpUntil;
using sw::testing::TempDir;
using sw::testing::TestServer;

namespace {

constexpr size_t kBigSize = 5 * 1024 * 1024;

// Fills the body so that lost or shifted blocks are noticed: the pattern moves on by one every
// 4096 bytes, so byte 0 is 0 and byte 4096 is 1.
std::string BigBody() {
  std::string body(kBigSize, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * 131 + i / 4096) & 0xff);
  return body;
}

// The routes every test here uses.
class Server : public TestServer {
 public:
  Server() : big_(BigBody()) {
    server.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("X-Level", "12");
      res.set_content("hello", "text/plain");
    });
    server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("no such thing", "text/plain");
    });
    server.Get("/boom", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      // Answers after three seconds, or at once when the server is stopping. The predicate also
      // covers a stop that was signalled before the wait began.
      stopped_.wait_for(lock, std::chrono::seconds(3), [this] { return isStopping_; });
      res.set_content("late", "text/plain");
    });
    // Sends the received headers back under other names, which lets the client side check what
    // arrived.
    server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_header("X-Got-Auth", req.get_header_value("Authorization"));
      res.set_header("X-Got-Type", req.get_header_value("Content-Type"));
      res.set_content(req.body, "application/octet-stream");
    });
    // 5 MB in 64 KB pieces with short pauses, so a download spans many updates.
    server.Get("/big", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(big_.size(), "application/zip",
                               [this](size_t offset, size_t length, httplib::DataSink& sink) {
                                 size_t n = std::min<size_t>(length, 64 * 1024);
                                 sink.write(big_.data() + offset, n);
                                 std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                 return true;
                               });
    });
    // Promises 5 MB, sends 1 MB and hangs up.
    server.Get("/cut", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(big_.size(), "application/zip",
                               [this](size_t offset, size_t length, httplib::DataSink& sink) {
                                 // Returning false breaks off the transfer. With full pieces of 64
                                 // KB, 16 of them reach the 1 MB mark.
                                 if (offset >= 1024 * 1024) return false;
                                 sink.write(big_.data() + offset, std::min<size_t>(length, 64 * 1024));
                                 return true;
                               });
    });
    // Comes last because requests can arrive from here on, and the routes and big_ must be in
    // place by then.
    Start();
  }
  ~Server() {
    {
      // The flag changes under the lock, so a waiting route can't miss the notification between
      // testing the flag and going to sleep. Waking it before Stop spares the rest of its three
      // seconds.
      std::lock_guard lock(mutex_);
      isStopping_ = true;
    }
    stopped_.notify_all();
    Stop();  // the routes read big_: no answer may still be sending when it goes
  }
  const std::string& big() const { return big_; }

 private:
  std::string big_;
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool isStopping_ = false;
};

// Counts both kinds of callback instead of keeping a flag, so a repeated callback or one of each
// kind can be detected.
struct Outcome {
  int successes = 0, failures = 0;
  HttpResponse response;
};

// Sends and pumps through the end-of-update hooks, as the engine loop does.
Outcome RunToEnd(const std::shared_ptr<WebRequest>& request) {
  Outcome out;
  // The callbacks write to the local out and are registered before Send, so that even a very quick
  // outcome is counted.
  request->OnSuccess([&](const HttpResponse& r) {
    ++out.successes;
    out.response = r;
  });
  request->OnFailure([&](const HttpResponse& r) {
    ++out.failures;
    out.response = r;
  });
  request->Send();
  EXPECT_TRUE(PumpUntil([&] { return request->IsDone(); }, [] { UpdateHooks::RunEndOfUpdate(); }));
  for (int i = 0; i < 3; ++i) UpdateHooks::RunEndOfUpdate();  // no second callback afterwards
  return out;
}

// Returns the sorted names directly inside dir, which must exist: the iterator throws if it can't
// open it.
std::vector<std::string> Listing(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(WebRequest, OutcomeFollowsTransportAndStatus) {
  Server server;
  sw::testing::RefusingPort refused;
  struct Case {
    std::string url;
    double timeout;
    bool isSuccess;
    long status;
    std::string errorFragment;
  };
  // Status 0 stands for no HTTP answer at all, as with a refused connection, a timeout or an
  // unsupported scheme. The fragment "onnect" leaves out the first letter so that it matches with
  // either case.
  std::vector<Case> cases = {
      {server.Url("/ok"), 5, true, 200, ""},
      {server.Url("/missing"), 5, false, 404, "404 Not Found"},
      {server.Url("/boom"), 5, false, 500, "500 Internal Server Error"},
      {"http://127.0.0.1:" + std::to_string(refused.port()) + "/ok", 5, false, 0, "onnect"},
      {server.Url("/slow"), 0.3, false, 0, "timed out"},
      {"ftp://127.0.0.1/file", 5, false, 0, "only http and https"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto request = WebRequest::Get(c.url);
    request->SetTimeout(c.timeout);
    Outcome out = RunToEnd(request);
    EXPECT_EQ(out.successes + out.failures, 1);
    EXPECT_EQ(out.successes, c.isSuccess ? 1 : 0);
    EXPECT_EQ(out.response.status, c.status);
    if (c.isSuccess) {
      EXPECT_EQ(out.response.body, "hello");
      // The server sent "X-Level", so this lookup also shows that the case of header names doesn't
      // matter.
      EXPECT_EQ(out.response.GetHeader("x-level"), "12");
      EXPECT_TRUE(out.response.error.empty());
    } else {
      EXPECT_NE(out.response.error.find(c.errorFragment), std::string::npos) << out.response.error;
    }
  }
}

TEST(WebRequest, PostSendsRawBodyAndHeaders) {
  Server server;
  std::string body = "{\"game_id\":7,\"level_no\":3}";
  body.push_back('\0');  // raw bytes, not a C string
  body += "tail";
  auto request = WebRequest::Post(server.Url("/echo"), body,
                                  {{"Content-Type", "application/json"}, {"Authorization", "Bearer abc"}});
  Outcome out = RunToEnd(request);
  ASSERT_EQ(out.successes, 1) << out.response.error;
  // Both strings carry their length, so the comparison covers the zero byte and the tail behind
  // it.
  EXPECT_EQ(out.response.body, body);
  EXPECT_EQ(out.response.GetHeader("X-Got-Auth"), "Bearer abc");
  EXPECT_EQ(out.response.GetHeader("X-Got-Type"), "application/json");
}

TEST(WebRequest, HeadReadsContentLengthAsSixtyFourBits) {
  Server server;
  Outcome out = RunToEnd(WebRequest::Head(server.Url("/big")));
  ASSERT_EQ(out.successes, 1) << out.response.error;
  // A HEAD answer announces the size of the body without sending it, hence a length of 5242880
  // beside an empty body.
  EXPECT_EQ(out.response.ContentLength(), std::optional<int64_t>(kBigSize));
  EXPECT_TRUE(out.response.body.empty());
  HttpResponse none;
  // A number with trailing characters must give no value, not 12.
  none.headers = {{"Content-Length", "12x"}};
  EXPECT_EQ(none.ContentLength(), std::nullopt);
  // This is 2 to the power 33, which would become 0 if cut to 32 bits. The lower-case name has to
  // be found as well.
  none.headers = {{"content-length", "8589934592"}};  // past 32 bits
  EXPECT_EQ(none.ContentLength(), std::optional<int64_t>(8589934592LL));
}

TEST(WebRequest, SizeCapsStopBodiesButNotAHeadOfALargeFile) {
  Server server;
  TempDir dir;
  struct Case {
    HttpMethod method;
    bool toFile;
    bool succeeds;
  };
  for (Case c : {Case{HttpMethod::Head, false, true}, Case{HttpMethod::Get, false, false},
                 Case{HttpMethod::Get, true, false}}) {
    SCOPED_TRACE(std::string(HttpMethodName(c.method)) + (c.toFile ? " to a file" : " in memory"));
    HttpRequest r;
    r.method = c.method;
    r.url = server.Url("/big");
    // Both caps are 1 MiB against a body of 5 MiB, so each GET has to stop early. The HEAD only
    // announces that size and must pass.
    r.maxBodyBytes = 1 << 20;
    r.maxDownloadBytes = 1 << 20;
    if (c.toFile) r.downloadPath = dir / "big.bin";
    Outcome out = RunToEnd(WebRequest::Create(r));
    EXPECT_EQ(out.successes, c.succeeds ? 1 : 0) << out.response.error;
    if (!c.succeeds)
      EXPECT_NE(out.response.error.find("larger than"), std::string::npos) << out.response.error;
    EXPECT_FALSE(std::filesystem::exists(dir / "big.bin"));
  }
}

TEST(WebRequest, DownloadReportsPercentAndAppearsOnlyWhenComplete) {
  Server server;
  TempDir dir;
  auto target = dir / "abc123_Level 4.zip";
  std::vector<float> progress;
  auto request = WebRequest::Download(server.Url("/big"), target);
  request->OnProgress([&](float p) {
    progress.push_back(p);
    // Until 100 is reported the final name must not exist, so nobody can pick up a half-written
    // file under it.
    if (p < 100.0f) EXPECT_FALSE(std::filesystem::exists(target));
  });
  Outcome out = RunToEnd(request);
  ASSERT_EQ(out.successes, 1) << out.response.error;
  EXPECT_EQ(out.response.file, target);
  auto bytes = Files::ReadText(target);
  ASSERT_TRUE(bytes);
  // A plain truth check keeps megabytes of binary data out of the failure message.
  EXPECT_TRUE(*bytes == server.big());
  // The route sends at least 80 pieces and pauses 2 ms after each, so the transfer takes some 160
  // ms and leaves room for several reports.
  ASSERT_GE(progress.size(), 3u);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_GE(progress.front(), 0.0f);
  EXPECT_EQ(progress.back(), 100.0f);
  EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [](float p) { return p > 1.0f && p < 99.0f; }))
      << "percent, not a fraction";
  EXPECT_EQ(request->Progress(), 100.0f);
  EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"abc123_Level 4.zip"});
}

TEST(WebRequest, FailedDownloadLeavesTheOldFileAndNoTemporary) {
  Server server;
  TempDir dir;
  auto target = dir / "level.bin";
  { std::ofstream(target) << "previous"; }
  // The two paths fail differently: one breaks off after part of the data, the other completes
  // with a 404 whose text must not replace the file.
  for (const char* path : {"/cut", "/missing"}) {
    SCOPED_TRACE(path);
    Outcome out = RunToEnd(WebRequest::Download(server.Url(path), target));
    EXPECT_EQ(out.failures, 1);
    EXPECT_EQ(Files::ReadText(target), std::optional<std::string>("previous"));
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"level.bin"});
  }
}

TEST(WebRequest, ThrowingCallbackIsLoggedNotPropagated) {
  Server server;
  LogCapture log;
  auto request = WebRequest::Get(server.Url("/ok"));
  request->OnSuccess([](const HttpResponse&) { throw std::runtime_error("callback bug"); });
  request->Send();
  // The request has to count as done although its callback threw; otherwise this wait would fail.
  EXPECT_TRUE(PumpUntil([&] { return request->IsDone(); }, [] { UpdateHooks::RunEndOfUpdate(); }));
  EXPECT_TRUE(log.ContainsError("callback bug"));
}

TEST(WebRequest, AbortFailsOnceAndRemovesThePartialDownload) {
  Server server;
  TempDir dir;
  auto request = WebRequest::Download(server.Url("/big"), dir / "x.zip");
  int failures = 0;
  std::string error;
  request->OnFailure([&](const HttpResponse& r) {
    ++failures;
    error = r.error;
  });
  request->Send();
  // These updates follow one another without a pause, while the route needs some 160 ms, so the
  // abort is meant to hit a running transfer.
  for (int i = 0; i < 5; ++i) UpdateHooks::RunEndOfUpdate();
  request->Abort();
  for (int i = 0; i < 3; ++i) UpdateHooks::RunEndOfUpdate();
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(error, "Request aborted");
  EXPECT_TRUE(Listing(dir.path()).empty());
}

TEST(HttpClient, BlockingRequestsFromSeveralThreads) {
  Server server;
  // Sized before the threads start: each thread writes only its own element, so no lock is needed
  // and the vector never reallocates.
  std::vector<HttpResponse> results(6);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < results.size(); ++i)
    threads.emplace_back([&, i] { results[i] = HttpClient::Get(server.Url(i % 2 ? "/missing" : "/ok"), 5); });
  for (auto& t : threads) t.join();
  for (size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i].isSuccess, i % 2 == 0);
    EXPECT_EQ(results[i].status, i % 2 ? 404 : 200);
  }
  TempDir dir;
  HttpRequest download;
  download.url = server.Url("/big");
  download.downloadPath = dir / "big.bin";
  std::vector<float> progress;
  HttpResponse r = HttpClient::Send(download, [&](float p) { progress.push_back(p); });
  ASSERT_TRUE(r.isSuccess) << r.error;
  EXPECT_EQ(std::filesystem::file_size(dir / "big.bin"), kBigSize);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 100.0f);
  HttpResponse timeout = HttpClient::Get(server.Url("/slow"), 0.2);
  EXPECT_FALSE(timeout.isSuccess);
  EXPECT_EQ(timeout.status, 0);
  EXPECT_NE(timeout.error.find("timed out"), std::string::npos);
}

// The network library is mapped by the first request, not at start: runs that send nothing never
// load it nor what it brings.
TEST(HttpClient, TheNetworkLibraryIsLoadedByTheFirstRequest) {
  // Searches the memory map that Linux keeps for the process, where each loaded library appears
  // with its path.
  auto mapped = [] {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
      if (line.find("libcurl") != std::string::npos) return true;
    return false;
  };
  const auto* run = ::testing::UnitTest::GetInstance();
  // Skips only if earlier tests ran and the library is already loaded. When this test is the
  // first, a loaded library goes on to fail the next check.
  if (run->successful_test_count() + run->failed_test_count() > 0 && mapped())
    GTEST_SKIP() << "an earlier test of this process has sent a request";  // ctest runs each alone
  EXPECT_FALSE(mapped()) << "loaded before anything was sent";
  Server server;
  HttpResponse r = HttpClient::Get(server.Url("/ok"), 5);
  EXPECT_TRUE(r.isSuccess) << r.error;
  EXPECT_TRUE(mapped());
}
