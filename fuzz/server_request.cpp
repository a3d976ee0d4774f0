// The local server's request handling, in-process: the input is one raw HTTP/1.1 request, answered
// by StudioServer::Dispatch with every route, the database and the file host as in a real run.
// "@TOKEN@" in the input stands for a bearer token the server issued, so the signed-in routes are
// reached too; the operator's token is "fuzz-admin-token".
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "StudioServer.h"
#include "platform/formats/Files.h"

namespace {

struct Instance {
  std::unique_ptr<sw::server::StudioServer> server;
  std::string token;
  int uses = 0;
};

std::unique_ptr<Instance> Start() {
  const auto& dir = sw::fuzz::ScratchFolder("server");
  auto content = dir / "content";
  sw::Files::WriteAtomic(content / "content-index.json",
                         R"({"levels":[{"level_no":1,"archive":"Level 1.bytes","bundle_info":"level",)"
                         R"("bundle_version":"2"}],"packs":[{"id":7,"archive":"pack_1.bytes"}],)"
                         R"("version":{"version_number":"1.2.0"}})");
  sw::Files::WriteAtomic(content / "files" / "Level 1.bytes", "level archive bytes");
  sw::server::ServerOptions options;
  options.contentDir = content;
  options.publicUrl = "http://127.0.0.1:8080";
  options.remoteConfig = sw::Json{{"coins", 5}};
  options.logRequests = false;
  options.adminToken = "fuzz-admin-token";  // the operator's routes are reached with this one
  auto instance = std::make_unique<Instance>();
  instance->server = std::make_unique<sw::server::StudioServer>(options);
  std::string message;
  if (!instance->server->Prepare(message)) sw::fuzz::Broken("server did not start: " + message);
  std::string body = R"({"game_id":1,"name":"fuzz"})";
  std::string answer = instance->server->Dispatch(
      "POST /api/v1/users/register HTTP/1.1\r\nHost: x\r\nContent-Type: "
      "application/json\r\nContent-Length: " +
      std::to_string(body.size()) + "\r\n\r\n" + body);
  auto at = answer.find("\"token\":\"");
  if (at == std::string::npos) sw::fuzz::Broken("registration gave no token: " + answer);
  at += 9;
  instance->token = answer.substr(at, answer.find('"', at) - at);
  return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<Instance> instance;
  // A fresh server now and then keeps the in-memory database from growing without end.
  if (!instance || ++instance->uses > 2000) instance = Start();
  std::string request(reinterpret_cast<const char*>(data), size);
  for (size_t at = request.find("@TOKEN@"); at != std::string::npos; at = request.find("@TOKEN@", at))
    request.replace(at, 7, instance->token);
  std::string answer = instance->server->Dispatch(request);
  if (!answer.empty() && answer.rfind("HTTP/1.1 ", 0) != 0) sw::fuzz::Broken("not an HTTP answer: " + answer);
  if (answer.find("HTTP/1.1 500") == 0 && answer.find("Internal error") != std::string::npos)
    sw::fuzz::Broken("a request made a handler throw");
  return 0;
}
