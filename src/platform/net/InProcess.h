#pragma once
// Backends inside the process. A handler registered for an origin ("http://embedded.invalid") answers
// every request to an address of that origin, instead of the network: WebRequest delivers its answer
// in its pump like any other (never inside Send), HttpClient returns it on the calling thread, and
// Connectivity counts the origin as reachable. A download is written to a temporary file beside its
// target and renamed into place only when complete, as over the network; the same limits apply
// (in-memory body size, download size, stop). No socket is opened and the network library is not
// loaded for these requests.
//
// Handlers run on the thread that sends: the main thread for WebRequest (inside the pump), a
// background thread for HttpClient, so a handler must be thread-safe.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/net/Http.h"

namespace sw {

struct InProcessRequest {
  HttpMethod method = HttpMethod::Get;
  std::string path;                                        // percent-decoded, "/" at least
  std::vector<std::pair<std::string, std::string>> query;  // decoded ('+' is a blank), in order
  HttpHeaders headers;
  std::string body;

  // The first header called `name` (any letter case); empty when absent.
  std::string Header(std::string_view name) const;
};

struct InProcessAnswer {
  long status = 200;
  HttpHeaders headers;
  std::string body;
  std::filesystem::path file;  // when set, the body is this file's content
};

class InProcessTransport {
 public:
  using Handler = std::function<InProcessAnswer(const InProcessRequest&)>;

  // Limits of a request handed to a handler; a request over them fails without reaching it.
  static constexpr size_t kMaxUrlBytes = 8 * 1024;
  static constexpr size_t kMaxQueryValues = 64;
  static constexpr size_t kMaxHeaders = 100;
  static constexpr size_t kMaxRequestBodyBytes = 16u << 20;

  // `origin` is "http://host" or "https://host" (a port may follow the host; no path). False, and
  // nothing registered, when it is not of that form. A later registration of the same origin
  // replaces the earlier one.
  static bool Register(const std::string& origin, Handler handler);
  static void Unregister(const std::string& origin);
  static void Reset();  // every registration goes (tests)
  // True when a handler answers this address.
  static bool Handles(std::string_view url);
  // Runs the request through the handler of its origin on the calling thread; nullopt when no
  // handler answers the address. `stop` is asked before the handler runs and while a download is
  // written: true abandons the request ("Request stopped").
  static std::optional<HttpResponse> Send(const HttpRequest& request, const std::function<bool()>& stop = {});
};

}  // namespace sw
