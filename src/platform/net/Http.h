#pragma once
// Shared request and response types of the web clients (WebRequest on the main thread, HttpClient on
// background threads).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sw {

enum class HttpMethod { Get, Post, Head, Put, Delete };

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  HttpMethod method = HttpMethod::Get;
  std::string url;   // http:// or https:// only
  std::string body;  // sent as is (POST, PUT)
  HttpHeaders headers;
  double timeoutSeconds = 60.0;  // whole request; 0 = no limit
  double connectTimeoutSeconds = 10.0;
  // A transfer slower than lowSpeedBytesPerSecond for lowSpeedSeconds fails (0: no such check), so a
  // server that trickles bytes cannot hold a request without a whole-request time-out for ever.
  long lowSpeedBytesPerSecond = 0;
  double lowSpeedSeconds = 0;
  std::filesystem::path downloadPath;   // when set, the body goes to this file (complete or not at all)
  uint64_t maxBodyBytes = 64ull << 20;  // in-memory bodies larger than this fail
  // Downloads larger than this fail; refused up front when the Content-Length says so, and counted as
  // the body arrives for answers without one (0: no limit).
  uint64_t maxDownloadBytes = 0;
};

struct HttpResponse {
  bool isSuccess = false;      // the transport succeeded and the status is 2xx
  bool isTransportOk = false;  // a complete response arrived (whatever its status)
  long status = 0;             // HTTP status; 0 when no response came
  std::string error;           // the transport's error text, or the status line of an HTTP error
  std::string body;            // empty for downloads and HEAD
  HttpHeaders headers;         // of the final response, in arrival order
  std::filesystem::path file;  // the downloaded file, once renamed into place

  // The first header called `name` (any letter case); empty when absent.
  std::string GetHeader(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
  // The Content-Length header as a 64-bit number, when present and well formed.
  std::optional<int64_t> ContentLength() const;
};

const char* HttpMethodName(HttpMethod method);

}  // namespace sw
