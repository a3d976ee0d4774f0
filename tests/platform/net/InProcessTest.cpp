// Backends answered inside the process: routing by origin, the request as the handler sees it, the
// answer as WebRequest and HttpClient deliver it, downloads, limits and failures.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "platform/device/Connectivity.h"
#include "platform/formats/Files.h"
#include "platform/net/HttpClient.h"
#include "platform/net/InProcess.h"
#include "platform/net/WebRequest.h"
#include "platform/testing/ServicesTestSupport.h"

using namespace sw;
using sw::testing::TempDir;

namespace {

// The top-level domain .invalid is reserved and never resolves, so a request that slipped past the
// in-process routing would fail instead of reaching a real server.
constexpr const char* kOrigin = "http://backend.invalid";

// Fixture with one scripted backend: a test fills `next`, sends, then reads what the handler
// recorded in `seen` and `calls`. Only `calls` is atomic; `seen` and `next` have no lock, so a
// test that sends from another thread has to join it before touching them.
class InProcessTest : public ::testing::Test {
 protected:
  std::vector<InProcessRequest> seen;
  InProcessAnswer next;
  std::atomic<int> calls{0};

  void SetUp() override {
    ASSERT_TRUE(InProcessTransport::Register(kOrigin, [this](const InProcessRequest& r) {
      ++calls;
      seen.push_back(r);
      // Status 599 is a private signal from a test to make the handler throw. The throw comes
      // after the counting and recording, so a failing call still shows up in `calls` and `seen`.
      if (next.status == 599) throw std::runtime_error("handler broke");
      return next;
    }));
  }
  // The registered handler captures `this`, so it has to be dropped before the fixture is
  // destroyed.
  void TearDown() override { InProcessTransport::Reset(); }

  // Sends and pumps until delivered; the outcome as the callbacks saw it.
  HttpResponse Deliver(const std::shared_ptr<WebRequest>& request, bool* succeeded = nullptr) {
    HttpResponse got;
    bool ok = false;
    int callbacks = 0;
    request->OnSuccess([&](const HttpResponse& r) {
      got = r;
      ok = true;
      ++callbacks;
    });
    request->OnFailure([&](const HttpResponse& r) {
      got = r;
      ++callbacks;
    });
    request->Send();
    EXPECT_FALSE(request->IsDone()) << "answers arrive in the pump, never inside Send";
    // The pumping is bounded so that a request which never completes fails the check below instead
    // of hanging the test.
    for (int i = 0; i < 5 && !request->IsDone(); ++i) WebRequest::PumpAll();
    EXPECT_TRUE(request->IsDone());
    // Success and failure exclude each other: one request gives exactly one callback, whichever of
    // the two it is.
    EXPECT_EQ(callbacks, 1);
    if (succeeded) *succeeded = ok;
    return got;
  }
};

TEST_F(InProcessTest, TheHandlerOfTheOriginGetsTheDecodedRequestAndItsAnswerIsDelivered) {
  next.body = "answer";
  next.headers = {{"X-Level", "12"}};
  bool ok = false;
  auto r = Deliver(
      WebRequest::Get("HTTP://Backend.Invalid/files/Level%201.archive?after=3&event=a+b%26c&flag#top"), &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(r.status, 200);
  // The body and header come from `next`, while the content length of 6 is the size of "answer",
  // which the handler never set as a header.
  EXPECT_EQ(r.body, "answer");
  EXPECT_EQ(r.GetHeader("x-level"), "12");
  EXPECT_EQ(r.ContentLength(), 6);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, HttpMethod::Get);
  // The mixed-case scheme and host still matched the registered origin, and %20 arrives as a
  // space.
  EXPECT_EQ(seen[0].path, "/files/Level 1.archive");
  using Query = std::vector<std::pair<std::string, std::string>>;
  // Pairs are split before they are decoded, so the %26 in `a+b%26c` becomes part of the value "a
  // b&c" and doesn't start a new pair. A name without "=" gets an empty value, and the fragment
  // "#top" isn't passed on.
  EXPECT_EQ(seen[0].query, (Query{{"after", "3"}, {"event", "a b&c"}, {"flag", ""}}));

  // A background thread's blocking call reaches the same handler, with its body and headers.
  std::thread sender([&] {
    auto posted = HttpClient::Post(std::string(kOrigin) + "/event-log-v2", "{\"a\":1}",
                                   {{"Authorization", "Bearer t"}, {"Content-Type", "application/json"}});
    EXPECT_TRUE(posted.isSuccess);
    EXPECT_EQ(posted.body, "answer");
  });
  // The join also makes it safe to read `seen`, which the handler may have filled during the
  // sender's call.
  sender.join();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].method, HttpMethod::Post);
  EXPECT_EQ(seen[1].path, "/event-log-v2");
  EXPECT_EQ(seen[1].body, "{\"a\":1}");
  EXPECT_EQ(seen[1].Header("authorization"), "Bearer t");

  EXPECT_TRUE(InProcessTransport::Handles("http://backend.invalid"));
  EXPECT_FALSE(InProcessTransport::Handles("http://other.invalid/x"));
  EXPECT_FALSE(InProcessTransport::Handles("http://backend.invalid@other.invalid/x"))
      << "a user name in front never names the in-process backend";
  EXPECT_FALSE(InProcessTransport::Handles("https://backend.invalid/x"))
      << "another scheme is another origin";
}

TEST_F(InProcessTest, OnlyPlainOriginsCanBeRegistered) {
  auto handler = [](const InProcessRequest&) { return InProcessAnswer{}; };
  // In order: no scheme, a scheme other than http, no host, a path after the host, a space in the
  // host, and a user name.
  for (const char* bad : {"backend.invalid", "ftp://backend.invalid", "http://", "http://backend.invalid/api",
                          "http://a b.invalid", "http://user@backend.invalid"})
    EXPECT_FALSE(InProcessTransport::Register(bad, handler)) << bad;
  EXPECT_TRUE(InProcessTransport::Register("http://127.0.0.1:8080", handler));
  EXPECT_TRUE(InProcessTransport::Handles("http://127.0.0.1:8080/geo"));
  // The port is part of the origin, so 8081 isn't covered by the handler on 8080.
  EXPECT_FALSE(InProcessTransport::Handles("http://127.0.0.1:8081/geo"));
  InProcessTransport::Unregister(kOrigin);
  EXPECT_FALSE(InProcessTransport::Handles(std::string(kOrigin) + "/geo"));
  EXPECT_FALSE(InProcessTransport::Send(HttpRequest{HttpMethod::Get, std::string(kOrigin) + "/geo"}))
      << "an address nobody answers in-process is left to the network";
}

TEST_F(InProcessTest, FailuresAndLimitsAreReportedAsOverTheNetwork) {
  // `status` 0 with `transportOk` false means no HTTP answer was delivered; a 404 is a delivered
  // answer, so its transport is fine although the request still counts as failed. `reachesHandler`
  // separates requests refused before the handler runs from answers refused after it.
  struct Case {
    const char* what;
    std::function<void(HttpRequest&, InProcessAnswer&)> set;
    long status;
    bool transportOk;
    const char* error;  // the start of the error text
    bool reachesHandler;
  } cases[] = {
      {"an error status", [](HttpRequest&, InProcessAnswer& a) { a.status = 404; }, 404, true,
       "HTTP/1.1 404 Not Found", true},
      {"a handler that throws", [](HttpRequest&, InProcessAnswer& a) { a.status = 599; }, 0, false,
       "the in-process backend failed: handler broke", true},
      {"a body over the limit",
       [](HttpRequest& r, InProcessAnswer& a) {
         a.body = std::string(2000, 'x');
         r.maxBodyBytes = 1000;
       },
       0, false, "response larger than 1000 bytes", true},
      {"an address over 8 KiB", [](HttpRequest& r, InProcessAnswer&) { r.url += std::string(9000, 'a'); }, 0,
       false, "the address is longer", false},
      {"a line break in a header",
       [](HttpRequest& r, InProcessAnswer&) {
         r.headers = {{"X-A", "1\r\nX-B: 2"}};
       },
       0, false, "invalid header", false},
      {"too many query values",
       [](HttpRequest& r, InProcessAnswer&) {
         r.url += "?";
         // Seventy pairs, k0=v to k69=v, exceed the limit of 64 while the address stays far below
         // 8 KiB, so the other limit can't be the one that trips.
         for (int i = 0; i < 70; ++i) r.url.append("k").append(std::to_string(i)).append("=v&");
       },
       0, false, "more than 64 query values", false},
      {"too many headers",
       [](HttpRequest& r, InProcessAnswer&) {
         r.headers.assign(101, {"X-A", "1"});
       },
       0, false, "more than 100 headers", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HttpRequest request;
    request.url = std::string(kOrigin) + "/route";
    // Starts from a fresh answer, or the status or body set by the previous case would leak into
    // this one.
    next = InProcessAnswer{};
    c.set(request, next);
    int before = calls;
    bool ok = true;
    auto r = Deliver(WebRequest::Create(request), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.isTransportOk, c.transportOk);
    EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << r.error;
    // Has to be checked before the blocking send below, which can call the handler a second time.
    EXPECT_EQ(calls - before, c.reachesHandler ? 1 : 0);
    // The blocking client gives the same outcome.
    auto blocking = HttpClient::Send(request);
    EXPECT_FALSE(blocking.isSuccess);
    EXPECT_EQ(blocking.error, r.error);
  }
}

TEST_F(InProcessTest, ADownloadReplacesItsTargetOnlyWhenCompleteAndSuccessful) {
  TempDir dir;
  auto source = dir.path() / "served.archive";
  std::string content(300 * 1024, '\0');
  // Since 7 and 256 share no factor, the pattern runs through all 256 byte values, NUL and line
  // breaks included, so text-mode translation or a cut at a NUL would show in the comparison.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  ASSERT_TRUE(Files::WriteAtomic(source, content));
  // The "data" folder isn't created here; the download has to make it.
  auto target = dir.path() / "data" / "Level 1.archive";
  const std::string url = std::string(kOrigin) + "/files/Level%201.archive";

  next.file = source;
  bool ok = false;
  float lastProgress = 0;
  auto download = WebRequest::Download(url, target);
  download->OnProgress([&](float p) { lastProgress = p; });
  auto r = Deliver(download, &ok);
  ASSERT_TRUE(ok) << r.error;
  EXPECT_EQ(r.file, target);
  EXPECT_EQ(Files::ReadText(target).value_or(""), content);
  EXPECT_EQ(lastProgress, 100.0f);

  // A HEAD tells the size without a body.
  auto head = Deliver(WebRequest::Head(url));
  EXPECT_TRUE(head.isSuccess);
  // The full 307200 bytes are reported although the body stays empty.
  EXPECT_EQ(head.ContentLength(), static_cast<int64_t>(content.size()));
  EXPECT_TRUE(head.body.empty());
  EXPECT_EQ(seen.back().method, HttpMethod::Head);

  // A refused download, one over its limit and a stopped one leave the file as it was, and nothing
  // else beside it.
  next = InProcessAnswer{404, {}, "Not found", {}};
  EXPECT_FALSE(Deliver(WebRequest::Download(url, target)).isSuccess);
  next = InProcessAnswer{200, {}, {}, source};
  auto capped = WebRequest::Download(url, target);
  capped->SetMaxDownloadBytes(1000);
  auto over = Deliver(capped);
  EXPECT_FALSE(over.isSuccess);
  EXPECT_EQ(over.error, "response larger than 1000 bytes");
  HttpRequest stopped;
  stopped.url = url;
  stopped.downloadPath = target;
  int asked = 0;
  // The stop check answers false the first time and true from the second on, so the transfer gets
  // past its first check before it is stopped.
  auto halted = HttpClient::Send(stopped, {}, [&] { return ++asked > 1; });
  EXPECT_EQ(halted.error, "Request stopped");
  EXPECT_EQ(Files::ReadText(target).value_or(""), content);
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(target.parent_path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1) << "no temporary file is left behind";
}

TEST_F(InProcessTest, AnAbortedRequestNeverReachesTheHandler) {
  auto request = WebRequest::Get(std::string(kOrigin) + "/geo");
  HttpResponse got;
  request->OnFailure([&](const HttpResponse& r) { got = r; });
  request->Send();
  // Aborting before the first pump is what keeps `calls` at 0; the failure callback still runs,
  // with its own error text.
  request->Abort();
  WebRequest::PumpAll();
  EXPECT_TRUE(request->IsDone());
  EXPECT_EQ(got.error, "Request aborted");
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(WebRequest::ActiveCount(), 0u);
}

TEST_F(InProcessTest, AnInProcessBackendIsReachableWithoutANetwork) {
  // These settings are shared by the whole process, so the address is saved here and put back at
  // the end for later tests.
  std::string before = Connectivity::BackendAddress();
  Connectivity::SetRecordedReachable(false);
  Connectivity::SetBackendAddress(std::string(kOrigin) + "/api");
  // Reachable despite the recorded false, because the backend address belongs to a registered
  // origin; its "/api" path doesn't matter for that.
  EXPECT_TRUE(Connectivity::IsReachable());
  EXPECT_TRUE(Connectivity::Probe(0.1));
  Connectivity::SetRecordedReachable(true);
  Connectivity::SetBackendAddress(before);
}

}  // namespace
