// WebRequest over the browser's fetch. Fetches run in the browser; their ends are queued as they
// come and delivered, like the desktop's, in the pump at the end of an update.
#include <emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "platform/Log.h"
#include "platform/UpdateHooks.h"
#include "platform/net/FetchWeb.h"
#include "platform/net/InProcess.h"
#include "platform/net/WebRequest.h"

namespace sw {

// Keeps the request, the response and the memory the running fetch points into. It belongs to the
// WebRequest, which the active map keeps alive while the fetch runs.
struct WebRequest::Impl {
  HttpRequest request;
  HttpResponse response;
  ResponseFn onSuccess, onFailure;
  ProgressFn onProgress;
  float progress = 0, lastProgress = -1.0f;
  // Set only while a fetch is under way; null before Send, after the end and for requests that
  // never reached the browser.
  emscripten_fetch_t* fetch = nullptr;
  double sentAt = 0;                     // ms, emscripten_get_now
  std::vector<std::string> headerStore;  // the fetch's header array points into these
  std::vector<const char*> headerArray;
  explicit Impl(HttpRequest r) : request(std::move(r)) {}
};

// Separates the browser's events from the game's callbacks: Finished and Progress only record what
// happened, and Pump later runs the callbacks. A fetch is owned exactly as long as its pointer is
// a key in active.
struct WebRequestEngine {
  std::map<emscripten_fetch_t*, std::shared_ptr<WebRequest>> active;
  std::vector<std::shared_ptr<WebRequest>> ready;
  std::vector<std::shared_ptr<WebRequest>> inProcess;  // answered by their handler in the next pump
  bool isPumping = false;

  static WebRequestEngine& Instance() {
    static WebRequestEngine* engine = [] {
      auto* e = new WebRequestEngine;
      UpdateHooks::AddEndOfUpdate([] { WebRequest::PumpAll(); });
      return e;
    }();
    return *engine;
  }

  // Serves as both onsuccess and onerror, so success is not decided by which event fired but by
  // the result that ReadFetch and MakeResponse build.
  static void Finished(emscripten_fetch_t* fetch) {
    auto& engine = Instance();
    auto it = engine.active.find(fetch);
    if (it == engine.active.end()) {
      emscripten_fetch_close(fetch);
      return;
    }
    auto request = it->second;
    engine.active.erase(it);
    // Must come before the close, which frees the fetch together with its data; the result is what
    // outlives it.
    net_detail::FetchResult result =
        net_detail::ReadFetch(fetch, request->impl_->sentAt, request->impl_->request.timeoutSeconds);
    // Cleared so that an Abort between now and delivery sees that there is nothing left to stop.
    request->impl_->fetch = nullptr;
    emscripten_fetch_close(fetch);
    request->impl_->response = net_detail::MakeResponse(request->impl_->request, std::move(result));
    engine.ready.push_back(std::move(request));
  }

  // Stores the percentage for the next pump, so several browser events between two pumps give one
  // report. A total of 0 means the size is unknown; returning then avoids a division by zero and
  // leaves the value as it was. With 300 of 1200 bytes received the result is 25, and min caps a
  // count that runs past the total.
  static void Progress(emscripten_fetch_t* fetch) {
    auto& engine = Instance();
    auto it = engine.active.find(fetch);
    if (it == engine.active.end() || fetch->totalBytes == 0) return;
    float p = 100.0f * static_cast<float>(fetch->dataOffset + fetch->numBytes) /
              static_cast<float>(fetch->totalBytes);
    it->second->impl_->progress = std::min(100.0f, p);
  }

  static void Deliver(const std::shared_ptr<WebRequest>& request) {
    request->isDone_ = true;
    auto& impl = *request->impl_;
    // A download of unknown size may have stayed at 0 until now; success settles it at 100.
    if (impl.response.isSuccess) impl.progress = 100.0f;
    auto onSuccess = std::move(impl.onSuccess);
    auto onFailure = std::move(impl.onFailure);
    auto onProgress = std::move(impl.onProgress);
    try {
      // The closing report goes out before the success callback, and is skipped if 100 was already
      // the last value reported.
      if (onProgress && impl.response.isSuccess && impl.lastProgress != 100.0f) onProgress(100.0f);
      if (impl.response.isSuccess) {
        if (onSuccess) onSuccess(impl.response);
      } else if (onFailure) {
        onFailure(impl.response);
      }
    } catch (const std::exception& e) {
      Debug::LogError(std::string("Web request callback failed: ") + e.what());
    } catch (...) {
      Debug::LogError("Web request callback failed");
    }
  }

  void Pump() {
    // A callback may call PumpAll; without this guard it would start a second delivery inside the
    // first.
    if (isPumping) return;
    isPumping = true;
    // Emptied up front, so requests that callbacks send or abort from here on are left for the
    // next pump.
    std::vector<std::shared_ptr<WebRequest>> done = std::move(ready);
    ready.clear();
    // In-process backends answer here, one request after another, on this thread.
    std::vector<std::shared_ptr<WebRequest>> local = std::move(inProcess);
    inProcess.clear();
    for (auto& request : local) {
      auto& impl = *request->impl_;
      // An empty answer turns into a failure whose response holds nothing but the error text.
      if (auto answered = InProcessTransport::Send(impl.request)) {
        impl.response = std::move(*answered);
      } else {
        impl.response = {};
        impl.response.error = "no backend answers " + impl.request.url.substr(0, 200);
      }
      done.push_back(std::move(request));
    }
    // Progress callbacks may change active through Send or Abort, so the loop that calls them runs
    // over a copy holding its own references.
    std::vector<std::shared_ptr<WebRequest>> running;
    for (auto& [fetch, request] : active)
      if (request->impl_->onProgress) running.push_back(request);
    for (auto& request : running) {
      auto& impl = *request->impl_;
      // The first pump always passes the comparison, as lastProgress starts at -1 and progress at
      // 0.
      if (impl.progress == impl.lastProgress || !impl.onProgress) continue;
      impl.lastProgress = impl.progress;
      try {
        impl.onProgress(impl.progress);
      } catch (const std::exception& e) {
        Debug::LogError(std::string("Web request progress callback failed: ") + e.what());
      }
    }
    for (auto& request : done) Deliver(request);
    isPumping = false;
  }
};

WebRequest::WebRequest(HttpRequest request) : impl_(std::make_unique<Impl>(std::move(request))) {}
// Needs the complete Impl, which only this source has.
WebRequest::~WebRequest() = default;

std::shared_ptr<WebRequest> WebRequest::Create(HttpRequest request) {
  // The constructor is private, so make_shared cannot be used; shared ownership from the start is
  // what lets Send call shared_from_this().
  return std::shared_ptr<WebRequest>(new WebRequest(std::move(request)));
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
  HttpRequest r;
  r.url = std::move(url);
  return Create(std::move(r));
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::string body, HttpHeaders headers) {
  HttpRequest r;
  r.method = HttpMethod::Post;
  r.url = std::move(url);
  r.body = std::move(body);
  r.headers = std::move(headers);
  return Create(std::move(r));
}

std::shared_ptr<WebRequest> WebRequest::Head(std::string url) {
  HttpRequest r;
  r.method = HttpMethod::Head;
  r.url = std::move(url);
  return Create(std::move(r));
}

std::shared_ptr<WebRequest> WebRequest::Download(std::string url, std::filesystem::path file) {
  HttpRequest r;
  r.url = std::move(url);
  r.downloadPath = std::move(file);
  r.timeoutSeconds = 0;  // the browser keeps a stalled download from holding for ever
  r.lowSpeedBytesPerSecond = kDownloadLowSpeedBytesPerSecond;
  r.lowSpeedSeconds = kDownloadLowSpeedSeconds;
  return Create(std::move(r));
}

// Names may repeat, since each call adds an entry. Once sent, the request no longer changes, which
// also keeps the body the fetch points to in place.
WebRequest& WebRequest::SetHeader(std::string name, std::string value) {
  if (!isSent_) impl_->request.headers.emplace_back(std::move(name), std::move(value));
  return *this;
}
WebRequest& WebRequest::SetTimeout(double seconds) {
  if (!isSent_) impl_->request.timeoutSeconds = seconds;
  return *this;
}
WebRequest& WebRequest::SetConnectTimeout(double seconds) {
  if (!isSent_) impl_->request.connectTimeoutSeconds = seconds;
  return *this;
}
WebRequest& WebRequest::SetLowSpeedLimit(long bytesPerSecond, double seconds) {
  if (!isSent_)
    impl_->request.lowSpeedBytesPerSecond = bytesPerSecond, impl_->request.lowSpeedSeconds = seconds;
  return *this;
}
WebRequest& WebRequest::SetMaxDownloadBytes(uint64_t bytes) {
  if (!isSent_) impl_->request.maxDownloadBytes = bytes;
  return *this;
}
// Not limited to the time before Send: a callback set while the request runs is still used,
// because Deliver picks it up at the end.
WebRequest& WebRequest::OnSuccess(ResponseFn fn) {
  impl_->onSuccess = std::move(fn);
  return *this;
}
WebRequest& WebRequest::OnFailure(ResponseFn fn) {
  impl_->onFailure = std::move(fn);
  return *this;
}
WebRequest& WebRequest::OnProgress(ProgressFn fn) {
  impl_->onProgress = std::move(fn);
  return *this;
}

// Failures found here are queued in ready and not reported directly, so no callback runs before
// Send has returned.
void WebRequest::Send() {
  if (isSent_) return;
  isSent_ = true;
  auto& engine = WebRequestEngine::Instance();
  auto& impl = *impl_;
  if (InProcessTransport::Handles(impl.request.url)) {
    engine.inProcess.push_back(shared_from_this());
    return;
  }
  // An empty text means the request can go out; otherwise the text becomes the error of the
  // response.
  if (std::string error = net_detail::CheckRequest(impl.request); !error.empty()) {
    impl.response.error = error;
    engine.ready.push_back(shared_from_this());
    return;
  }
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  // Copies at most one character less than the array holds. The init call has zeroed the
  // structure, so the last byte stays as the terminator.
  std::strncpy(attr.requestMethod, HttpMethodName(impl.request.method), sizeof attr.requestMethod - 1);
  // The body is collected in memory and is whole when the fetch ends, which is when Finished reads
  // it.
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.onsuccess = &WebRequestEngine::Finished;
  attr.onerror = &WebRequestEngine::Finished;
  attr.onprogress = &WebRequestEngine::Progress;
  // Seconds become whole milliseconds, so 2.5 gives 2500; 0 or less sets no time-out.
  attr.timeoutMSecs =
      impl.request.timeoutSeconds > 0 ? static_cast<uint32_t>(impl.request.timeoutSeconds * 1000) : 0;
  // The fetch wants names and values in turn, closed by a null pointer: two headers give four
  // strings and an array of five.
  for (const auto& [name, value] : impl.request.headers) {
    impl.headerStore.push_back(name);
    impl.headerStore.push_back(value);
  }
  // Pointers are taken only once every string is stored, because a growing headerStore moves its
  // strings and would leave earlier pointers dangling.
  for (const auto& s : impl.headerStore) impl.headerArray.push_back(s.c_str());
  impl.headerArray.push_back(nullptr);
  attr.requestHeaders = impl.headerArray.data();
  if (!impl.request.body.empty()) {
    // Passed as a pointer into the request, which the active map keeps alive while the fetch runs.
    attr.requestData = impl.request.body.data();
    attr.requestDataSize = impl.request.body.size();
  }
  emscripten_fetch_t* fetch = emscripten_fetch(&attr, impl.request.url.c_str());
  if (!fetch) {
    impl.response.error = "the browser refused the request";
    engine.ready.push_back(shared_from_this());
    return;
  }
  impl.fetch = fetch;
  // Handed to ReadFetch at the end, together with the time-out.
  impl.sentAt = emscripten_get_now();
  engine.active[fetch] = shared_from_this();
}

// Looks first among requests waiting for a local handler, then among running fetches. Either way
// the outcome is queued and OnFailure runs in the next pump, not inside this call.
void WebRequest::Abort() {
  if (!isSent_ || isDone_) return;
  auto& engine = WebRequestEngine::Instance();
  auto local = std::find(engine.inProcess.begin(), engine.inProcess.end(), shared_from_this());
  if (local != engine.inProcess.end()) {
    auto self = *local;
    engine.inProcess.erase(local);
    impl_->response = {};
    impl_->response.error = "Request aborted";
    engine.ready.push_back(std::move(self));
    return;
  }
  auto it = engine.active.find(impl_->fetch);
  if (!impl_->fetch || it == engine.active.end()) return;  // already finished, delivery pending
  // Keeps the request alive after its map entry is erased, until ready takes it over.
  auto self = it->second;
  engine.active.erase(it);
  emscripten_fetch_close(impl_->fetch);  // stops the browser's request; its callbacks find no owner
  impl_->fetch = nullptr;
  impl_->response = {};
  impl_->response.error = "Request aborted";
  engine.ready.push_back(std::move(self));
}

bool WebRequest::IsSuccess() const { return isDone_ && impl_->response.isSuccess; }
// Moves when the browser reports, so it may change between two pumps, before OnProgress has heard
// of it.
float WebRequest::Progress() const { return impl_->progress; }
const HttpResponse& WebRequest::Response() const { return impl_->response; }
const HttpRequest& WebRequest::Request() const { return impl_->request; }

void WebRequest::PumpAll() { WebRequestEngine::Instance().Pump(); }

size_t WebRequest::ActiveCount() {
  auto& engine = WebRequestEngine::Instance();
  return engine.active.size() + engine.ready.size();
}

}  // namespace sw
