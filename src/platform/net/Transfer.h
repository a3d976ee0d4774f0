#pragma once
// Internal to the net folder: one curl easy transfer configured from an HttpRequest, shared by the
// multi-driven WebRequest and the blocking HttpClient.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/net/Http.h"

typedef void CURL;
struct curl_slist;

namespace sw::net_detail {

class Transfer {
 public:
  explicit Transfer(HttpRequest request);
  ~Transfer();  // removes an unfinished download's temporary file
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Builds the easy handle; false (error filled) when the request cannot be sent at all.
  bool Setup(std::string& error);
  CURL* Handle() const { return easy_; }
  // Completes the response from curl's result code (an int CURLcode); renames or removes the download.
  void Finish(int code);
  // Completes the response as a failure that never reached the network.
  void FinishWithoutTransfer(std::string error);
  // Completes the response with an in-process backend's answer (InProcessTransport).
  void FinishInProcess(HttpResponse response);
  // Download progress in percent (0-100), readable from any thread.
  float Progress() const { return progress_.load(); }
  const HttpRequest& Request() const { return request_; }
  HttpResponse& Response() { return response_; }

  // curl callbacks
  size_t OnBody(const char* data, size_t size);
  size_t OnHeader(const char* data, size_t size);
  void OnProgress(int64_t total, int64_t now);

 private:
  uint64_t BodyCap() const;  // the most body bytes this transfer takes; 0 for no limit

  HttpRequest request_;
  HttpResponse response_;
  CURL* easy_ = nullptr;
  curl_slist* headerList_ = nullptr;
  char errorBuffer_[256] = {};
  std::string statusLine_;
  std::filesystem::path tempPath_;
  int fd_ = -1;
  bool isOverLimit_ = false;
  uint64_t received_ = 0;  // body bytes written to the download file
  std::atomic<float> progress_{0.0f};
};

}  // namespace sw::net_detail
