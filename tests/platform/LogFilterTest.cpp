// What every log line goes through: rich-text tags out, ids and tokens redacted. The lines are the
// shapes the game really logs: the SDK's sent messages (a JSON string inside JSON), its experiment
// request, the backend's registration answer, a truncated answer, headers, queries and URLs.
#include "platform/LogFilter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Log.h"

using namespace sw;

namespace {
// The expected fragments below spell out the first four characters of these ids by hand (a4b0,
// 3bea, 371c, 3d12), because a redacted id keeps its start. Change a constant here and its
// fragments must change too.
constexpr const char* kDevice = "a4b0e650-e78a-4dc5-900d-9f1ecc57cc83";
constexpr const char* kAccount = "3beafce8-215a-4f6a-a62f-7985229e77c2";
constexpr const char* kAdvertising = "371c09ed-b689-464f-88ba-03e7f43815f8";
// Has no dashes, unlike the three above, so an id need not look like a dashed UUID to be redacted.
constexpr const char* kIdFv = "3d1219c7c4c5404aaa1f6d2a48adfda4";
// Its first 16 characters are repeated as a literal in the cut-off answer and in the list of
// secrets, so all three must agree.
constexpr const char* kToken = "9f2c4be1d07a4c55b8e3f61a2d90c7e4b5a61f08c3d24e97a1b06f5e8d3c2b1a";

// Replaces every occurrence and searches on from behind the inserted text, so a replacement that
// contains the marker is not expanded again. The marker must not be empty: it would match at every
// position and the loop would not end.
std::string R(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}
}  // namespace

TEST(LogFilter, EveryIdAndTokenInTheGamesRealLinesIsRedacted) {
  // Raw strings keep the backslashes, so each quote here really is preceded by one, as in a record
  // nested in another JSON string. Some keys end in $ or $$, and accountId$$ must still be
  // recognised. Neither list checks the record's uuid, so this test says nothing about it.
  const std::string sdkData =
      R"x({\"uuid\":\"96710ae0-ed97-4d61-89fa-efc70ba809a1\",\"appVersion$\":\"0.1.0\",\"accountId$$\":\"@ACCOUNT@\",)x"
      R"x(\"installVersion$\":\"0.1.0\",\"retentionDay$\":0,\"deviceId\":\"@DEVICE@\",\"gameId\":\"com.shelfwise.game\",)x"
      R"x(\"level\":0,\"apiId\":0,\"advertisingId\":\"@ADVERTISING@\",\"idFv\":\"@IDFV@\",\"deviceName\":\"vm\",)x"
      R"x(\"attributionA1\":null,\"itemId\":\"Coins\",\"amount\":500,\"currentLevel\":null})x";
  struct Case {
    const char* what;
    // Holds markers such as @DEVICE@, filled in by the loop below.
    std::string line;
    // Fragments reach into neighbouring fields to show that those survive: gameId and apiId end
    // like the redacted keys but stay readable. The x in the raw-string delimiters is needed
    // because "(redacted)" followed by a quote would end a plain raw string.
    std::vector<std::string> kept;  // what must still be there, as written
  } cases[] = {
      {"the SDK's sent message: its record is a JSON string inside the wrapper",
       "Sending message: q_sdk_resource_data {\"data\":\"" + sdkData +
           "\",\"clientSendTime\":1798960107428,\"event\":\"q_sdk_resource_data\",\"packageName\":\"com."
           "shelfwise.game\"}",
       {R"x(\"deviceId\":\"a4b0…(redacted)\")x", R"x(\"accountId$$\":\"3bea…(redacted)\")x",
        R"x(\"advertisingId\":\"371c…(redacted)\")x", R"x(\"idFv\":\"3d12…(redacted)\")x",
        R"x(\"gameId\":\"com.shelfwise.game\",\"level\":0,\"apiId\":0)x",
        R"x(\"itemId\":\"Coins\",\"amount\":500)x", "\"event\":\"q_sdk_resource_data\""}},
      {"the SDK's experiment request",
       R"x(Config request: {"runningAbTesting":null,"properties":{"platform":"android","deviceId":"@DEVICE@",)x"
       R"x("deviceName":"vm","accountId":"@ACCOUNT@","level":0,"adLtv":null}})x",
       {R"x("deviceId":"a4b0…(redacted)")x", R"x("accountId":"3bea…(redacted)")x",
        R"x("deviceName":"vm","accountId")x"}},
      {"the backend's registration answer",
       R"x({"status":true,"message":"User registered","user":{"game_id":1,"name":"Guest","user_unique_id":123456,)x"
       R"x("id":7},"token":"@TOKEN@"})x",
       {R"x("token":"(redacted)")x", R"x("user_unique_id":"(redacted)")x", R"x("id":7})x",
        R"x("name":"Guest")x"}},
      {"an answer cut off in the middle of its token",
       R"x(Profile update answer: {"status":true,"token": "9f2c4be1d07a4c55)x",
       {R"x("token": "(redacted))x"}},
      {"an Authorization header",
       "POST /api/v1/levels Authorization: Bearer @TOKEN@ (200)",
       {"Authorization: Bearer (redacted) (200)"}},
      {"headers as a JSON object",
       R"x(headers {"Authorization":"Bearer @TOKEN@","Content-Type":"application/json"})x",
       {R"x("Authorization":"(redacted)","Content-Type":"application/json")x"}},
      {"a bearer token in prose", "retrying with bearer @TOKEN@.", {"bearer (redacted)."}},
      {"a query string",
       "GET https://cdn.example/files/a.zip?device_id=@DEVICE@&token=@TOKEN@&v=2",
       {"?device_id=a4b0…(redacted)&token=(redacted)&v=2"}},
      {"a stored setting",
       "AUTH_TOKEN=@TOKEN@ ADVERTISING_ID='@ADVERTISING@'",
       {"AUTH_TOKEN=(redacted) ADVERTISING_ID='371c…(redacted)'"}},
      {"a password in a URL",
       "backend http://operator:@TOKEN@@127.0.0.1:8080/api",
       {"backend http://(redacted)@127.0.0.1:8080/api"}},
      {"a numeric account id",
       R"x({"accountId":48151623,"level":3})x",
       {R"x({"accountId":"(redacted)","level":3})x"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // No constant contains a marker, so the order of the nested calls does not matter. In the URL
    // case "@TOKEN@@" becomes the token followed by the one @ that separates the password from the
    // host.
    std::string line =
        R(R(R(R(R(c.line, "@DEVICE@", kDevice), "@ACCOUNT@", kAccount), "@ADVERTISING@", kAdvertising),
            "@IDFV@", kIdFv),
          "@TOKEN@", kToken);
    std::string out = LogFilter::Redact(line);
    // Every secret is looked for in every line, so a new case must not contain 123456 or 48151623
    // as harmless digits. The token is searched by its first 16 characters, which also catches one
    // that was only partly removed.
    for (const char* secret :
         {kDevice, kAccount, kAdvertising, kIdFv, "9f2c4be1d07a4c55", "48151623", "123456"})
      EXPECT_EQ(out.find(secret), std::string::npos) << secret << " in " << out;
    for (auto& k : c.kept) EXPECT_NE(out.find(k), std::string::npos) << k << " not in " << out;
    // The output still has the key in front of the marker, so a second pass meets
    // "deviceId":"a4b0…(redacted)" and must leave it alone.
    EXPECT_EQ(LogFilter::Redact(out), out) << "a line that quotes a logged line is not marked twice";
  }
}

// Near misses that must come back unchanged: a key ending in ID with a plain number, a URL whose
// colon only precedes a port, the word "basic" in prose, comparison signs that are not tags, and
// id fields that are empty or null.
TEST(LogFilter, LinesWithoutSecretsComeOutAsTheyWent) {
  for (const char* line :
       {"IS IPHONE OR PAD === 0.5625", "CheckForInfiniteLife 5",
        "REMOTE CONFIG DATA === KEY : API_GameID VALUE : 3",
        "QResourceLog : [ 0 | First_Open | First_Open | Coins | 500 | null | ]", "Path :Level 1.bundle",
        "Remote data loaded and ready (last fetch time 2027-01-03 07:08:27).",
        R"x(Config answer: {"runningAbTesting":null,"abTestingFields":[],"campaignMeta":{},"configs":{}})x",
        "Shelfwise 0.1.0, data /home/x/.local/share/shelfwise, backend http://127.0.0.1:36985",
        R"x({"advertisingId":"","deviceId":null,"token":""})x", "a < b and c > d, x=1, basic levels first",
        "LEVEL_DATA FILE DOWNLOAD REQUESTED :http://127.0.0.1:4000/files/091e3aaf_Level%201.archive"}) {
    EXPECT_EQ(LogFilter::Clean(line), line);
  }
}

// The first two cases lose the spaces just inside their tags, while the third keeps those between
// words. In the last, "<b" is followed by a space instead of ">", so it is ordinary text.
TEST(LogFilter, RichTextTagsAndTheirPaddingAreTakenOut) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"<color=#4FC3F7> Sdk Initialize Started </color>", "Sdk Initialize Started"},
      {"<color=#81C784> QLevelLog : [ 3 | normal | null | ] </color>", "QLevelLog : [ 3 | normal | null | ]"},
      {"<color=red>red</color> and <b>bold</b>, <i>slanted</i>, <size=14>big</size>",
       "red and bold, slanted, big"},
      {"x <color=> y", "x <color=> y"},                                        // not a tag: no value
      {"<color=#fff and then some text>", "<color=#fff and then some text>"},  // not a tag: a space
      {"if a <b and c> d", "if a <b and c> d"},
  };
  for (auto& c : cases) EXPECT_EQ(LogFilter::StripRichText(c.in), c.out) << c.in;
}

// Follows one warning through Debug to both outputs. The capture has to exist before the line is
// logged, and the log file is closed before it is read so that no buffered text is missed.
TEST(LogFilter, TheLogWritesCleanLinesToItsFileAndItsListeners) {
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time out of each other's folder; the
  // removal clears anything left under the same name.
  fs::path dir = fs::temp_directory_path() / ("sw-log-filter-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  LogCapture capture;
  Debug::SetEcho(false);
  ASSERT_TRUE(Debug::OpenLogFile(dir / "game.log"));
  std::string line =
      std::string("<color=#FFB74D> Config request: {\"deviceId\":\"") + kDevice + "\"} </color>";
  Debug::LogWarning(line);
  Debug::CloseLogFile();
  Debug::SetEcho(true);
  std::ifstream in(dir / "game.log");
  std::stringstream text;
  text << in.rdbuf();
  // The newline right after the closing brace shows that the end tag and its padding are gone. The
  // file's line carries a WARNING prefix, which the listener's text below does not.
  EXPECT_NE(text.str().find("WARNING: Config request: {\"deviceId\":\"a4b0…(redacted)\"}\n"),
            std::string::npos)
      << text.str();
  // Stops the test here on a wrong count, so that the first element is not read from an empty
  // list.
  ASSERT_EQ(capture.Lines().size(), 1u);
  EXPECT_EQ(capture.Lines()[0].text, "Config request: {\"deviceId\":\"a4b0…(redacted)\"}");
  fs::remove_all(dir);
}
