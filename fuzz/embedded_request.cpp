// The game's own backend as the game reaches it: the input is a request as a client sends it (a line
// "METHOD URL", header lines "Name: value", a blank line and the body), handed to the in-process
// transport for the embedded backend's origin (address parsing and limits, the backend's routes, its
// database in a scratch data folder, the file host writing downloads). "@TOKEN@" stands for a token
// the backend issued, so the signed-in routes are reached too.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "app/EmbeddedBackend.h"
#include "platform/DataFolder.h"
#include "platform/formats/Files.h"
#include "platform/net/HttpClient.h"
#include "platform/net/InProcess.h"

namespace {

struct Instance {
  std::string token;
  std::filesystem::path downloads;
};

const Instance& Start() {
  static const Instance instance = [] {
    const auto& dir = sw::fuzz::ScratchFolder("embedded");
    auto content = dir / "content";
    sw::Files::WriteAtomic(content / "content-index.json",
                           R"({"levels":[{"level_no":1,"archive":"1_Level 1.archive","bundle_version":"1"}],)"
                           R"("packs":[{"id":1,"description":"pack_1","archive":"1_pack_1.archive"}]})");
    sw::Files::WriteAtomic(content / "files" / "1_Level 1.archive", "level archive bytes");
    sw::Files::WriteAtomic(content / "files" / "1_pack_1.archive", "pack archive bytes");
    sw::Files::WriteAtomic(content / "archive-password", "fuzz-password\n");
    sw::DataFolder::Set(dir / "data");
    sw::EmbeddedBackend::Install(content);
    sw::HttpRequest r;
    r.method = sw::HttpMethod::Post;
    r.url = std::string(sw::EmbeddedBackend::kOrigin) + "/api/v1/users/register";
    r.body = R"({"game_id":1,"name":"fuzz"})";
    auto answer = sw::HttpClient::Send(r);
    auto at = answer.body.find("\"token\":\"");
    if (at == std::string::npos) sw::fuzz::Broken("registration gave no token: " + answer.body);
    at += 9;
    return Instance{answer.body.substr(at, answer.body.find('"', at) - at), dir / "downloads"};
  }();
  return instance;
}

sw::HttpMethod MethodOf(const std::string& name) {
  if (name == "POST") return sw::HttpMethod::Post;
  if (name == "HEAD") return sw::HttpMethod::Head;
  if (name == "PUT") return sw::HttpMethod::Put;
  if (name == "DELETE") return sw::HttpMethod::Delete;
  return sw::HttpMethod::Get;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Instance& instance = Start();
  std::string input(reinterpret_cast<const char*>(data), size);
  for (size_t at = input.find("@TOKEN@"); at != std::string::npos; at = input.find("@TOKEN@", at))
    input.replace(at, 7, instance.token);
  sw::HttpRequest request;
  size_t end = input.find('\n');
  std::string first = input.substr(0, end);
  size_t blank = first.find(' ');
  request.method = MethodOf(first.substr(0, blank));
  request.url = blank == std::string::npos ? std::string() : first.substr(blank + 1);
  size_t at = end == std::string::npos ? input.size() : end + 1;
  while (at < input.size()) {
    size_t lineEnd = input.find('\n', at);
    std::string line = input.substr(at, lineEnd == std::string::npos ? std::string::npos : lineEnd - at);
    at = lineEnd == std::string::npos ? input.size() : lineEnd + 1;
    if (line.empty()) break;
    size_t colon = line.find(": ");
    request.headers.emplace_back(line.substr(0, colon),
                                 colon == std::string::npos ? "" : line.substr(colon + 2));
  }
  request.body = input.substr(std::min(at, input.size()));
  // Every other input is a download, written where the game writes them.
  if (size % 2) request.downloadPath = instance.downloads / "file.archive";
  request.maxDownloadBytes = 1 << 20;
  bool handled = sw::InProcessTransport::Handles(request.url);
  auto response = sw::InProcessTransport::Send(request);
  if (handled != response.has_value()) sw::fuzz::Broken("Handles and Send disagree on " + request.url);
  if (response && !response->isSuccess && response->error.empty())
    sw::fuzz::Broken("a failure without a reason for " + request.url);
  if (response && response->status == 500) sw::fuzz::Broken("the backend failed on " + request.url);
  return 0;
}
