#pragma once
// Asynchronous web requests for game code, on libcurl's multi interface. All of them advance in one
// pump per engine update on the main thread (registered as an end-of-update hook on the first Send;
// WebRequest::PumpAll() does the same by hand), and their callbacks run there, inside the pump.
//
//   auto request = WebRequest::Get(url);
//   request->OnSuccess([](const HttpResponse& r) { ... }).OnFailure([](const HttpResponse& r) { ... });
//   request->Send();
//
// Success means the transport succeeded and the status is 2xx; anything else is a failure carrying the
// HTTP status (0 without a response) and the error text. Exactly one of the two callbacks runs. A
// download is written to a temporary file beside its target and renamed into place only when it is
// complete. Main thread only; background threads use HttpClient.
//
// The pump runs with the end-of-update hooks, before the settings commit, so a change a callback
// makes to the stored settings is committed by the end of the same update.
//
// A request to an origin with an in-process backend (platform/net/InProcess.h) goes to its handler in
// the next pump instead of the network, and is delivered there through the same callbacks.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/net/Http.h"

namespace sw {

class WebRequest : public std::enable_shared_from_this<WebRequest> {
 public:
  using ResponseFn = std::function<void(const HttpResponse&)>;
  using ProgressFn = std::function<void(float percent)>;

  static std::shared_ptr<WebRequest> Create(HttpRequest request);
  static std::shared_ptr<WebRequest> Get(std::string url);
  static std::shared_ptr<WebRequest> Post(std::string url, std::string body, HttpHeaders headers = {});
  static std::shared_ptr<WebRequest> Head(std::string url);
  // A download slower than this for this long fails (see SetLowSpeedLimit).
  static constexpr long kDownloadLowSpeedBytesPerSecond = 1024;
  static constexpr double kDownloadLowSpeedSeconds = 30;

  // GET whose body goes straight to `file`; no whole-request time-out, but the low-speed limit above.
  static std::shared_ptr<WebRequest> Download(std::string url, std::filesystem::path file);

  // Settings, before Send.
  WebRequest& SetHeader(std::string name, std::string value);
  WebRequest& SetTimeout(double seconds);  // whole request; 0 = no limit
  WebRequest& SetConnectTimeout(double seconds);
  // Fails the request when it moves fewer than bytesPerSecond for `seconds` (0 turns the check off).
  WebRequest& SetLowSpeedLimit(long bytesPerSecond, double seconds);
  // Fails a download that would grow past `bytes` (0: no limit).
  WebRequest& SetMaxDownloadBytes(uint64_t bytes);
  WebRequest& OnSuccess(ResponseFn fn);
  WebRequest& OnFailure(ResponseFn fn);
  // Called once per pump while the request runs, when the percentage has changed.
  WebRequest& OnProgress(ProgressFn fn);

  // Starts the request; the outcome arrives in a later pump. A second Send does nothing.
  void Send();
  // Stops a running request; it then fails with "Request aborted" at the next pump.
  void Abort();

  bool IsSent() const { return isSent_; }
  bool IsDone() const { return isDone_; }
  bool IsSuccess() const;
  float Progress() const;                // percent, 0 to 100
  const HttpResponse& Response() const;  // complete once IsDone()
  const HttpRequest& Request() const;

  // Advances every running request and delivers finished ones (the engine loop runs this each update).
  static void PumpAll();
  static size_t ActiveCount();  // requests sent and not yet delivered

  ~WebRequest();
  struct Impl;

 private:
  explicit WebRequest(HttpRequest request);
  friend struct WebRequestEngine;
  std::unique_ptr<Impl> impl_;
  bool isSent_ = false;
  bool isDone_ = false;
};

}  // namespace sw
