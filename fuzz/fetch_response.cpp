// The web build's reading of a fetched answer (src/platform/net/FetchCommonWeb.cpp), which the
// desktop compiles too: a status, the browser's header block and a body, read for a GET with a small
// body limit, a HEAD and a download into a scratch folder. Whatever the input it answers without
// throwing; success is a 2xx status within the limits, and every header has a name.
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "platform/net/FetchWeb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const auto& scratch = sw::fuzz::ScratchFolder("fetch");
  // Byte 0: the kind of request; bytes 1-2: the status; then the header block, a NUL, the body.
  std::string rest(reinterpret_cast<const char*>(data) + 3, size - 3);
  size_t split = rest.find('\0');
  sw::net_detail::FetchResult result;
  result.status = (data[1] << 8 | data[2]) % 1000;
  result.rawHeaders = rest.substr(0, split);
  if (split != std::string::npos) result.body = rest.substr(split + 1);
  result.isAborted = data[0] & 8;
  result.isTimedOut = data[0] & 16;
  sw::HttpRequest request;
  request.url = "http://127.0.0.1/x";
  request.maxBodyBytes = 64;
  if ((data[0] & 3) == 1) request.method = sw::HttpMethod::Head;
  if ((data[0] & 3) == 2) {
    request.downloadPath = scratch / "download.bin";
    request.maxDownloadBytes = 128;
  }
  size_t bodySize = result.body.size();
  sw::HttpResponse r = sw::net_detail::MakeResponse(request, result);
  if (r.isSuccess && (r.status < 200 || r.status > 299)) sw::fuzz::Broken("a success outside 2xx");
  if (r.isSuccess && !r.isTransportOk) sw::fuzz::Broken("a success without a response");
  if (!r.isSuccess && r.error.empty()) sw::fuzz::Broken("a failure without a reason");
  if (r.isSuccess && r.body.size() > request.maxBodyBytes) sw::fuzz::Broken("a body over its limit");
  if (r.isSuccess && !request.downloadPath.empty()) {
    std::error_code ec;
    if (bodySize > request.maxDownloadBytes ||
        std::filesystem::file_size(request.downloadPath, ec) != bodySize)
      sw::fuzz::Broken("a download over its limit or not whole");
    std::filesystem::remove(request.downloadPath, ec);
  }
  for (const auto& [name, value] : r.headers)
    if (name.empty() || name.find(':') != std::string::npos) sw::fuzz::Broken("a header without a name");
  return 0;
}
