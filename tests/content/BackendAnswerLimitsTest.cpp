// Backend answers are outside input: an answer nested too deep is a failed request, never a crash.
#include <gtest/gtest.h>

#include "ContentTestSupport.h"
#include "content/APIManager.h"
#include "platform/GameObject.h"
#include "platform/Log.h"

using namespace sw;
using sw::testing::ContentTest;
using sw::testing::TestServer;

namespace {

class BackendAnswerLimits : public ContentTest {
 protected:
  TestServer server;
};

TEST_F(BackendAnswerLimits, DeeplyNestedRegistrationAnswerIsAFailedRegistration) {
  // The brackets are balanced, so the answer is well-formed JSON and depth is the only reason to
  // refuse it.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  server.server.Post("/register", [&](const httplib::Request&, httplib::Response& res) {
    // Status, token and user name look like a successful registration. Accepting the answer in
    // part would therefore register the user, which the checks below rule out.
    res.set_content(R"({"status":true,"token":"abc","user":{"name":"x","extra":)" + deep + "}}",
                    "application/json");
  });
  server.Start();
  LogCapture log;
  Debug::SetEcho(false);
  auto* api = GameObject::Create("API")->AddComponent<APIManager>();
  api->API_FinalMainURL = server.Url("");
  api->API_GenerateUser = "/register";
  bool registered = false, failed = false;
  api->GenerateUser(
      UserInfo{}, [&](const RegisteredUserInfo&) { registered = true; }, [&] { failed = true; });
  // The wait ends on either callback, so a wrong success fails the checks below at once and does
  // not run into the time limit.
  ASSERT_TRUE(StepUntil([&] { return registered || failed; }));
  EXPECT_TRUE(failed);
  EXPECT_FALSE(registered);
  EXPECT_FALSE(api->isUserRegistered());
  // The message ties the failure to the depth limit of 64, as a connection error would also call
  // the failure callback.
  EXPECT_TRUE(
      log.ContainsError("UserRegisterResponse: the text is not a JSON object (nested deeper than 64"));
}

}  // namespace
