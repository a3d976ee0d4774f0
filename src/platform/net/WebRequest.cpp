/*
 * Runs HTTP requests on libcurl's multi interface from a single thread. Send files a request in
 * one of three engine lists: inProcess for a local handler, active for a curl transfer, ready for
 * one that failed before it started. Pump empties the first and the last, lets curl advance,
 * reports progress and hands what has finished to Deliver, which runs the callbacks. The lists
 * hold shared pointers, so a sent request stays alive until delivery even if the caller drops its
 * own. They have no lock, so Send, Abort and the pump must share one thread.
 */
#include "platform/net/WebRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include "platform/Log.h"
#include "platform/UpdateHooks.h"
#include "platform/net/CurlLibrary.h"
#include "platform/net/InProcess.h"
#include "platform/net/Transfer.h"

namespace sw {

struct WebRequest::Impl {
  net_detail::Transfer transfer;
  ResponseFn onSuccess, onFailure;
  ProgressFn onProgress;
  // Starts below the 0 to 100 range, so the first comparison in the pump differs and even 0
  // percent is reported once.
  float lastProgress = -1.0f;
  explicit Impl(HttpRequest request) : transfer(std::move(request)) {}
};

struct WebRequestEngine {
  // Made by the first Send that reaches curl; requests for an in-process backend never need it.
  CURLM* multi = nullptr;
  std::map<CURL*, std::shared_ptr<WebRequest>> active;
  std::vector<std::shared_ptr<WebRequest>> ready;      // finished outside curl (bad setup, aborted)
  std::vector<std::shared_ptr<WebRequest>> inProcess;  // for an in-process backend, answered in the pump
  bool isPumping = false;

  static WebRequestEngine& Instance() {
    // Never destroyed: an exit handler stops what is still running, before the hook table goes.
    static WebRequestEngine* engine = [] {
      // The network library and its multi handle come with the first request that needs them.
      auto* e = new WebRequestEngine;
      // The static's initializer runs once, so the hook is added once however many requests
      // follow.
      UpdateHooks::AddEndOfUpdate([] { WebRequest::PumpAll(); });
      return e;
    }();
    return *engine;
  }

  // Drops everything without running callbacks. The handles leave the multi handle first, because
  // libcurl wants an easy handle detached before it is cleaned up, and clearing the map may
  // destroy the transfers.
  void StopAll() {
    for (auto& [easy, request] : active) net_detail::Curl()->multi_remove_handle(multi, easy);
    active.clear();  // each transfer removes its unfinished temporary file
    ready.clear();
    inProcess.clear();
  }

  // Marks the request done before the callbacks run, so inside them IsDone() and IsSuccess()
  // already give the final answer and Abort() does nothing. Exceptions stop here: one failing
  // callback must not keep the rest of the batch from being delivered.
  static void Deliver(const std::shared_ptr<WebRequest>& request) {
    request->isDone_ = true;
    auto& impl = *request->impl_;
    const HttpResponse& response = impl.transfer.Response();
    // Callbacks are dropped after delivery so captured objects (often the request itself) are freed.
    auto onSuccess = std::move(impl.onSuccess);
    // Both functions are locals by the time one is called, so a callback that sets a new OnSuccess
    // or OnFailure does not destroy the function it is running in.
    auto onFailure = std::move(impl.onFailure);
    impl.onProgress = nullptr;
    try {
      if (response.isSuccess) {
        if (onSuccess) onSuccess(response);
      } else if (onFailure) {
        onFailure(response);
      }
    } catch (const std::exception& e) {
      Debug::LogError(std::string("Web request callback failed: ") + e.what());
    } catch (...) {
      Debug::LogError("Web request callback failed");
    }
  }

  void Pump() {
    if (isPumping) return;  // a callback that pumps again would deliver inside a delivery
    isPumping = true;
    // Takes the whole list first. What a callback sends or aborts during this pump lands in the
    // emptied engine lists and waits for the next one.
    std::vector<std::shared_ptr<WebRequest>> done = std::move(ready);
    ready.clear();
    // In-process backends answer here, one request after another, on this thread.
    std::vector<std::shared_ptr<WebRequest>> local = std::move(inProcess);
    inProcess.clear();
    for (auto& request : local) {
      auto& transfer = request->impl_->transfer;
      auto answered = InProcessTransport::Send(transfer.Request());
      // Send saw a backend for this origin, yet the answer can still be empty here; that becomes
      // an ordinary failure. The URL is cut to 200 characters to keep the error text short.
      if (answered)
        transfer.FinishInProcess(std::move(*answered));
      else
        transfer.FinishWithoutTransfer("no backend answers " + transfer.Request().url.substr(0, 200));
      done.push_back(std::move(request));
    }
    if (!active.empty()) {
      int running = 0;
      // Does the work that is possible now and returns without waiting. The count it writes is not
      // used; finished transfers are found through the messages below.
      net_detail::Curl()->multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* msg = net_detail::Curl()->multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        auto it = active.find(msg->easy_handle);
        if (it == active.end()) continue;
        // Copies the shared pointer before the map entry goes, since that entry may be the last
        // owner.
        auto request = it->second;
        CURLcode code = msg->data.result;  // read before the handle is removed
        net_detail::Curl()->multi_remove_handle(multi, it->first);
        active.erase(it);
        request->impl_->transfer.Finish(code);
        done.push_back(std::move(request));
      }
    }
    // Progress of those still running.
    std::vector<std::shared_ptr<WebRequest>> running;
    // Works on a copy of the list, because a progress callback may call Send or Abort, and both
    // change the map while it would be iterated.
    for (auto& [easy, request] : active)
      if (request->impl_->onProgress) running.push_back(request);
    for (auto& request : running) {
      float p = request->impl_->transfer.Progress();
      // Skips an unchanged value: 40 in two pumps running is reported once. The callback is tested
      // again because an earlier one in this loop may have cleared it.
      if (p == request->impl_->lastProgress || !request->impl_->onProgress) continue;
      request->impl_->lastProgress = p;
      try {
        request->impl_->onProgress(p);
      } catch (const std::exception& e) {
        Debug::LogError(std::string("Web request progress callback failed: ") + e.what());
      }
    }
    // Delivery comes last, after curl and the progress reports, so callbacks that change the
    // engine's lists no longer disturb a step of this pump.
    for (auto& request : done) {
      // A last progress report of the final value, so a watcher always sees where it ended.
      if (request->impl_->onProgress && request->impl_->transfer.Response().isSuccess &&
          request->impl_->lastProgress != 100.0f) {
        try {
          request->impl_->onProgress(100.0f);
        } catch (const std::exception& e) {
          Debug::LogError(std::string("Web request progress callback failed: ") + e.what());
        }
      }
      Deliver(request);
    }
    isPumping = false;
  }
};

WebRequest::WebRequest(HttpRequest request) : impl_(std::make_unique<Impl>(std::move(request))) {}
// Defined here and not in the header, because the unique_ptr can only delete Impl where that type
// is complete.
WebRequest::~WebRequest() = default;

std::shared_ptr<WebRequest> WebRequest::Create(HttpRequest request) {
  // make_shared cannot reach the private constructor. Going through Create guarantees a shared
  // owner, which shared_from_this() in Send and Abort depends on.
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
  // Large files get no whole-request time-out; a stalled or trickling server is cut off by the
  // low-speed check instead, and the size by the caller's SetMaxDownloadBytes.
  r.timeoutSeconds = 0;
  // With 1024 bytes a second over 30 seconds, a steady 2048 bytes a second may run for hours,
  // while one stuck at 500 is ended after about half a minute.
  r.lowSpeedBytesPerSecond = kDownloadLowSpeedBytesPerSecond;
  r.lowSpeedSeconds = kDownloadLowSpeedSeconds;
  return Create(std::move(r));
}

// Appends without looking for the name, so setting the same header twice leaves two entries. After
// Send the call is silently ignored, as with the other settings, since the transfer has been set
// up from the request by then.
WebRequest& WebRequest::SetHeader(std::string name, std::string value) {
  if (!isSent_) {
    auto& headers = const_cast<HttpRequest&>(impl_->transfer.Request()).headers;
    headers.emplace_back(std::move(name), std::move(value));
  }
  return *this;
}

WebRequest& WebRequest::SetTimeout(double seconds) {
  if (!isSent_) const_cast<HttpRequest&>(impl_->transfer.Request()).timeoutSeconds = seconds;
  return *this;
}

WebRequest& WebRequest::SetConnectTimeout(double seconds) {
  if (!isSent_) const_cast<HttpRequest&>(impl_->transfer.Request()).connectTimeoutSeconds = seconds;
  return *this;
}

WebRequest& WebRequest::SetLowSpeedLimit(long bytesPerSecond, double seconds) {
  if (!isSent_) {
    auto& request = const_cast<HttpRequest&>(impl_->transfer.Request());
    request.lowSpeedBytesPerSecond = bytesPerSecond;
    request.lowSpeedSeconds = seconds;
  }
  return *this;
}

WebRequest& WebRequest::SetMaxDownloadBytes(uint64_t bytes) {
  if (!isSent_) const_cast<HttpRequest&>(impl_->transfer.Request()).maxDownloadBytes = bytes;
  return *this;
}

// Unlike the settings, callbacks may still be set after Send, up to delivery; one set later is
// never called.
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

// No path calls a callback from here. A request that fails at once goes into ready and reports in
// the next pump, so callers can rely on Send returning first.
void WebRequest::Send() {
  if (isSent_) return;
  isSent_ = true;
  auto& engine = WebRequestEngine::Instance();
  // Checked before Setup, so a request with a local handler is never added to curl.
  if (InProcessTransport::Handles(impl_->transfer.Request().url)) {
    engine.inProcess.push_back(shared_from_this());
    return;
  }
  std::string error;
  if (!impl_->transfer.Setup(error)) {
    impl_->transfer.FinishWithoutTransfer(error);
    engine.ready.push_back(shared_from_this());
    return;
  }
  if (!engine.multi) {
    engine.multi = net_detail::Curl()->multi_init();
    // The exit handler comes after the network library's own (registered as it loaded), so it runs
    // first: what still runs is stopped while the library is whole.
    Debug::RemoveListener(-1);  // the log's state must outlive the exit handler
    std::atexit([] { WebRequestEngine::Instance().StopAll(); });
  }
  if (!engine.multi) {
    impl_->transfer.FinishWithoutTransfer("the network library could not make a transfer");
    engine.ready.push_back(shared_from_this());
    return;
  }
  CURLMcode rc = net_detail::Curl()->multi_add_handle(engine.multi, impl_->transfer.Handle());
  if (rc != CURLM_OK) {
    impl_->transfer.FinishWithoutTransfer(net_detail::Curl()->multi_strerror(rc));
    engine.ready.push_back(shared_from_this());
    return;
  }
  // Keyed by the easy handle, which is what curl's completion message carries back to the pump.
  engine.active[impl_->transfer.Handle()] = shared_from_this();
}

void WebRequest::Abort() {
  if (!isSent_ || isDone_) return;
  auto& engine = WebRequestEngine::Instance();
  auto local = std::find(engine.inProcess.begin(), engine.inProcess.end(), shared_from_this());
  if (local != engine.inProcess.end()) {
    // Holds a reference across the erase, which may drop the last other owner of this object while
    // its own method is still running.
    auto self = *local;
    engine.inProcess.erase(local);
    impl_->transfer.FinishWithoutTransfer("Request aborted");
    engine.ready.push_back(std::move(self));
    return;
  }
  auto it = engine.active.find(impl_->transfer.Handle());
  if (it == engine.active.end()) return;  // already finished, delivery pending
  // Detached from curl before the transfer is ended, so curl no longer works on a handle whose
  // outcome is already settled.
  net_detail::Curl()->multi_remove_handle(engine.multi, it->first);
  auto self = it->second;
  engine.active.erase(it);
  impl_->transfer.FinishWithoutTransfer("Request aborted");
  engine.ready.push_back(std::move(self));
}

// False until delivery, even when the transfer has already ended well and waits in the pump.
bool WebRequest::IsSuccess() const { return isDone_ && impl_->transfer.Response().isSuccess; }
float WebRequest::Progress() const { return impl_->transfer.Progress(); }
const HttpResponse& WebRequest::Response() const { return impl_->transfer.Response(); }
const HttpRequest& WebRequest::Request() const { return impl_->transfer.Request(); }

void WebRequest::PumpAll() { WebRequestEngine::Instance().Pump(); }

// A request sits in one list at a time, so the sum counts none twice.
size_t WebRequest::ActiveCount() {
  auto& engine = WebRequestEngine::Instance();
  return engine.active.size() + engine.ready.size() + engine.inProcess.size();
}

}  // namespace sw
