// The content services against a real shelfwise-server on a free port, with archives built by
// shelfwise-pack (and, once, by the openssl and zip command-line tools).
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <cstring>
#include <fstream>

#include "board/DefaultItemPack.h"
#include "content/APIManager.h"
#include "content/ContentAnalytics.h"
#include "content/ContentTestSupport.h"
#include "content/FileManager.h"
#include "content/GameResourcesManager.h"
#include "content/ProfileManager.h"
#include "content/RemoteConfigManager.h"
#include "content/levels/LevelGenerator.h"
#include "platform/DataFolder.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/device/Connectivity.h"
#include "platform/device/Device.h"
#include "platform/device/Process.h"
#include "platform/formats/Files.h"
#include "platform/net/HttpClient.h"
#include "platform/net/WebRequest.h"
#include "platform/remote/RemoteConfigClient.h"
#include "platform/store/Prefs.h"
#include "platform/store/Secrets.h"
#include "platform/testing/ServicesTestSupport.h"
#include "sdk/QLogs.h"
#include "support/ServedContent.h"
#include "support/ServerProcess.h"

#if defined(SHELFWISE_SERVER_BIN) && defined(SHELFWISE_PACK_BIN)

using namespace sw;
namespace fs = std::filesystem;
using sw::testing::kAdminToken;
using sw::testing::RunProgram;
using sw::testing::ServerProcess;
using sw::testing::TempDir;

namespace {

// This goes to the packing tool in SetUpTestSuite and into the client settings in MakeReadyClient.
// The two must match, or no archive downloaded by a test would open.
constexpr const char* kPassword = "test-archive-password";

// The packed content is built once and only read by the tests, while the server and the client
// components belong to one test. The helpers build on each other: StartServer first, then
// MakeReadyClient, which needs the server's address, then Register, which needs `api`. After an
// Engine::Reset, MakeReadyClient has to run again before `api` or `remote` is used.
class ContentServerTest : public sw::testing::ContentTest {
 protected:
  // A pointer, so that the directory lives exactly from SetUpTestSuite to TearDownTestSuite and is
  // not left to static destruction at exit.
  static inline TempDir* content = nullptr;

  // One content build for the whole suite: packs 1 and 2 and one level.
  static void SetUpTestSuite() {
    content = new TempDir();
    // Pack 1 from the game's own source, pack 2 a small one of its own.
    ASSERT_EQ(sw::testing::WriteContentSources(content->path(), {1}), "");
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // packing tool reads the file. Its two items are the two pictures that the pack test later
    // expects in pack 2.
    std::ofstream(content->path() / "packs" / "pack_2.json")
        << R"({"id":2,"packName":"pack_2","items":[{"name":"apple","emoji":"🍎"},{"name":"pear","emoji":"🍐"}]})";
    // The results land in `out` under the same directory: content-index.json, which PackUrl reads,
    // and the archives in `files`, which the server hands out.
    auto r = sw::testing::PackContent(SHELFWISE_PACK_BIN, content->path(), {"--password", kPassword});
    ASSERT_EQ(r.exitCode, 0) << r.output;
  }
  static void TearDownTestSuite() {
    delete content;
    content = nullptr;
  }

  std::unique_ptr<ServerProcess> server;
  APIManager* api = nullptr;
  RemoteConfigManager* remote = nullptr;

  // Callers pass only their special flags, and the content directory is appended to them. A second
  // call builds the new server before the old one is destroyed, so the address can change and
  // MakeReadyClient must follow. A failed ASSERT here leaves only this helper; the calling test
  // runs on with the failure recorded.
  void StartServer(std::vector<std::string> extra = {}) {
    extra.insert(extra.end(), {"--content", (content->path() / "out").string()});
    server = std::make_unique<ServerProcess>(extra);
    ASSERT_GT(server->port(), 0);
  }

  // A backend client in testing mode pointed at the server, ready for requests.
  void MakeReadyClient() {
    // The settings are published before either component is created, so neither can start out with
    // those of an earlier test. The test variants of the key and the game id are filled because
    // the mode chosen below is Testing.
    ContentSettings settings;
    settings.UseServer(server->Url());
    settings.encryptionKey_Test = kPassword;
    settings.game_id_test = 1;
    ContentSettings::Set(settings);
    remote = GameObject::Create("Remote")->AddComponent<RemoteConfigManager>();
    remote->mode = DevMode::Testing;
    api = GameObject::Create("API")->AddComponent<APIManager>();
    remote->GetAllRemoteData();
    // Readiness arrives over several engine steps, not within the call above. The two checks after
    // it show that the address and the key really came from the testing settings.
    ASSERT_TRUE(StepUntil([&] { return api->isAPIManagerReady; }));
    EXPECT_EQ(api->API_FinalMainURL, server->Url());
    EXPECT_EQ(api->GetEncKey(), kPassword);
  }

  // Steps the engine in 60ths of a second until `done` holds or 15 seconds of real time have
  // passed. Each call gets its own 15 seconds. Callers assert the result, so a timeout ends the
  // test there instead of leaving it to work with half-arrived data.
  static bool StepUntil(const std::function<bool()>& done) {
    return sw::testing::PumpUntil(
        done, [] { Engine::Step(1.f / 60); }, std::chrono::milliseconds(15000));
  }
  // The two ways to miss stay distinguishable: a parameter that is not there gives "<absent>", one
  // that is there but holds another type gives an empty string.
  static std::string TextParam(const ContentEvent& e, const std::string& key) {
    for (const auto& p : e.facadeParams)
      if (p.key == key)
        return std::holds_alternative<std::string>(p.value) ? std::get<std::string>(p.value) : "";
    return "<absent>";
  }
  // Here a missing parameter and one of another type both give -1, which no HTTP status equals, so
  // a comparison with 401 or 500 cannot succeed by accident.
  static int64_t IntParam(const ContentEvent& e, const std::string& key) {
    for (const auto& p : e.facadeParams)
      if (p.key == key && std::holds_alternative<int64_t>(p.value)) return std::get<int64_t>(p.value);
    return -1;
  }

  // Waits for either outcome, so a test must check isUserRegistered itself; the failure test
  // relies on this. A failure event left from an earlier start would end the wait at once, which
  // is why the tests clear the analytics before registering again.
  void Register() {
    auto* profile = GameObject::Create("Profile")->AddComponent<ProfileManager>();
    profile->ExecuteRegistration();
    ASSERT_TRUE(StepUntil([&] { return api->isUserRegistered() || Find("API_SR_Add_User_Failed"); }));
  }

  // The archive's name is looked up in the index the packing tool wrote, so no test has to know
  // it. The content must be built and a server running. An id that is not in the index gives an
  // empty string.
  std::string PackUrl(int id) {
    auto index = ParseJson(*Files::ReadText(content->path() / "out" / "content-index.json"));
    for (const auto& p : (*index)["packs"])
      if (p["id"] == id) return server->Url("/files/" + p["archive"].get<std::string>());
    return {};
  }
};

// One player's story in order: registration, the resource list, version details, levels, a refused
// token and a second start. Each part rests on the state the earlier ones left, so the parts
// cannot be reordered freely.
TEST_F(ContentServerTest, GuestRegistrationKeepsTheTokenSecretAndUnlocksAuthenticatedRoutes) {
  StartServer();
  MakeReadyClient();
  // The capture has to begin before Register: the lines written while the token arrives are the
  // ones searched for it below.
  LogCapture log;
  Register();
  ASSERT_TRUE(api->isUserRegistered());
  std::string token = Secrets::Get("AUTH_TOKEN");
  EXPECT_EQ(token.size(), 64u);
  EXPECT_FALSE(Prefs::HasKey("AUTH_TOKEN")) << "the token is kept only in the secret store";
  for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find(token), std::string::npos) << line.text;
  auto player = api->GetPlayerData();
  EXPECT_EQ(player.user_type.value_or(""), "Guest");
  EXPECT_EQ(player.age, 14);
  EXPECT_NE(Find("API_SR_Add_User_Success"), nullptr);

  // The resource list arrives once and is then served from the day cache without a request.
  int calls = 0;
  // The callback copies the list before it counts, so once the wait sees a count of 1 the list is
  // already filled.
  GameResourceData list;
  api->GetResourceData(
      "Object_Pack", [&](const GameResourceData& d) { list = d, ++calls; }, [] {});
  ASSERT_TRUE(StepUntil([&] { return calls == 1; }));
  ASSERT_TRUE(list.data && list.data->size() == 1);
  EXPECT_EQ(list.data->at(0).name.value_or(""), "Object_Pack");
  EXPECT_EQ(list.data->at(0).game_resources->size(), 2u);
  api->GetResourceData(
      "Object_Pack", [&](const GameResourceData&) { ++calls; }, [] {});
  // There is no engine step between the second call and this check, so the cached list has to be
  // delivered inside GetResourceData itself. The count goes from 1 to 2 while the server still has
  // seen one request.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(server->Count("resources"), 1);
  EXPECT_NE(Find("API_GameResource_Data_Get_Static_Data"), nullptr);

  // Version details are asked for every time.
  int versions = 0;
  api->GetVersionData([&](const VersionData&) { ++versions; }, [] {});
  ASSERT_TRUE(StepUntil([&] { return versions == 1; }));
  api->GetVersionData([&](const VersionData&) { ++versions; }, [] {});
  ASSERT_TRUE(StepUntil([&] { return versions == 2; }));
  EXPECT_EQ(server->Count("version"), 2);

  // A level record names its archive; a level the server has no file for has none, yet succeeds.
  std::optional<LevelResponseData> level1, level9;
  // Both levels are asked for before either answer is awaited, and each fills its own optional.
  // The wait ends only when both are set, so their order of arrival does not matter.
  api->GetLevelData(
      1, 0, [&](const LevelResponseData& d) { level1 = d; }, [] {});
  api->GetLevelData(
      9, 0, [&](const LevelResponseData& d) { level9 = d; }, [] {});
  ASSERT_TRUE(StepUntil([&] { return level1 && level9; }));
  // The name in the address is URL-escaped: %20 is the space and the 1 after it is the level
  // number, so this matches "_Level 1.archive".
  EXPECT_NE(level1->data->asset_bundle.value_or("").find("_Level%201.archive"), std::string::npos);
  EXPECT_FALSE(level9->data->asset_bundle.has_value());
  EXPECT_TRUE(api->HasLevelData());

  // A wrong token is refused by the server and reported with its status.
  Secrets::Set("AUTH_TOKEN", "not-a-token");
  bool failed = false;
  api->GetLevelData(
      1, 0, [](const LevelResponseData&) {}, [&] { failed = true; });
  ASSERT_TRUE(StepUntil([&] { return failed; }));
  auto* event = Find("API_SR_LevelData_Get_Failed");
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(IntParam(*event, "ResponseCode"), 401);
  EXPECT_EQ(TextParam(*event, "Reason"), "HTTPUnauthorized");
  // The refused token is forgotten, so at the next start the player registers again and is served.
  EXPECT_FALSE(api->isUserRegistered());
  // This plays the part of a restart. Stored values survive it, as the pending registration in the
  // next test shows, but `api` must not be touched until MakeReadyClient has set it again. The
  // server keeps running, so the player registers anew with the same one.
  Engine::Reset();
  ContentAnalytics::Reset();
  MakeReadyClient();
  Register();
  ASSERT_TRUE(api->isUserRegistered());
  std::optional<LevelResponseData> again;
  api->GetLevelData(
      1, 0, [&](const LevelResponseData& d) { again = d; }, [] {});
  ASSERT_TRUE(StepUntil([&] { return again.has_value(); }));
  EXPECT_TRUE(again->data && again->data->asset_bundle.has_value());
}

// A registration that fails must not be lost: the first half lets the server refuse it and checks
// what is stored, the second half starts again against a healthy server and checks that the stored
// record is used up.
TEST_F(ContentServerTest, FailedRegistrationIsKeptAndResentOnTheNextStart) {
  // The fault applies to the registration route alone, so the client still becomes ready and only
  // Register meets the 500.
  StartServer({"--fail", "register=500"});
  MakeReadyClient();
  Register();
  EXPECT_FALSE(api->isUserRegistered());
  EXPECT_TRUE(api->isUserRegistrationFailedLastTime());
  auto* failed = Find("API_SR_Add_User_Failed");
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(IntParam(*failed, "ResponseCode"), 500);
  EXPECT_EQ(TextParam(*failed, "Reason"), "HTTPInternalServerError");
  std::string pending = api->GetRegistrationData();
  ASSERT_TRUE(ParseRecord<UserInfo>(pending).has_value());

  // While a registration is pending the resource list is refused at once.
  bool refused = false;
  // Nothing steps the engine before the check, so the refusal has to come from within the call,
  // without a request being awaited.
  api->GetResourceData(
      "Object_Pack", [](const GameResourceData&) {}, [&] { refused = true; });
  EXPECT_TRUE(refused);

  // Next start: the same body is sent again, and the pending record goes once it succeeded.
  Engine::Reset();
  // Without this the failure event of the first start would still be found, and the second
  // Register would stop waiting before the new answer had come.
  ContentAnalytics::Reset();
  // The healthy server takes the place of the failing one and may have another port, so the client
  // is set up again after it.
  StartServer();
  MakeReadyClient();
  Register();
  ASSERT_TRUE(api->isUserRegistered());
  // Removing the stored record gets a wait of its own, because the player may count as registered
  // a few steps before the record is gone.
  ASSERT_TRUE(StepUntil([&] { return !Prefs::HasKey("FAILED_ADD_USER_DATA"); }));
  EXPECT_NE(Find("API_SR_Add_User_Attampt_Success"), nullptr);
  EXPECT_NE(Find("User_ReRegistered_Success"), nullptr);
}

TEST_F(ContentServerTest, ArchiveIsDownloadedOnceUnpackedEveryTimeAndRefetchedWhenDamaged) {
  StartServer();
  MakeReadyClient();
  FileManager files;
  std::string url = PackUrl(2);
  ASSERT_FALSE(url.empty());
  // True means only that one of the two callbacks came, not that the archive opened. Each callback
  // writes just its own string and leaves the other as it was, so a caller that wants to tell
  // success from failure clears them first, as the later steps do.
  auto fetch = [&](std::string& folder, std::string& reason) {
    bool done = false;
    files.CheckFilePath(
        url, "packs", 1,
        [&](const std::string& f, FileManager::ReleaseFn release) {
          folder = f;
          done = true;
          // The unpacked file can be looked at only here, before the release. The folder given is
          // the version folder, such as pack_2/v1, so its parent pack_2 is the top folder that
          // must be gone afterwards.
          EXPECT_TRUE(fs::exists(fs::path(f) / "pack_2.bundle"));
          release();
          EXPECT_FALSE(fs::exists(fs::path(f).parent_path())) << "release deletes the whole top folder";
        },
        [&](const std::string& r) {
          reason = r;
          done = true;
        });
    return StepUntil([&] { return done; });
  };
  std::string folder, reason;
  ASSERT_TRUE(fetch(folder, reason));
  EXPECT_EQ(fs::path(folder), DataFolder::Path() / "pack_2" / "v1");
  // The counter for this route includes HEAD requests, as the size test below shows. A count of 1
  // therefore means that, with no local copy, the archive was fetched without asking for its size
  // first.
  EXPECT_EQ(server->Count("files"), 1);
  EXPECT_NE(Find("API_SR_FileDownload_Success"), nullptr);

  // On disk already: no network at all.
  ASSERT_TRUE(fetch(folder, reason));
  EXPECT_EQ(server->Count("files"), 1);

  // A damaged copy fails its HMAC, is deleted, and the next request downloads it again.
  auto archive = DataFolder::Path() / APIManager::ArchiveNameOf(url).value();
  {
    // Flips a single bit in the middle byte, for example 0x41 becomes 0x01. The length stays the
    // same, so comparing sizes could not reveal the damage; only the check of the contents can.
    auto bytes = *Files::ReadBytes(archive);
    bytes[bytes.size() / 2] ^= 0x40;
    ASSERT_TRUE(Files::WriteAtomic(archive, bytes));
  }
  folder.clear();
  // The fetch counts as answered although nothing was unpacked: the failure callback ran and left
  // its reason.
  ASSERT_TRUE(fetch(folder, reason));
  EXPECT_EQ(reason, "DECRYPT FAILED");
  EXPECT_FALSE(fs::exists(archive));
  reason.clear();
  ASSERT_TRUE(fetch(folder, reason));
  EXPECT_EQ(reason, "");
  // One download at the beginning and one after the damaged copy was deleted. The request served
  // from disk and the one that failed to decrypt added none.
  EXPECT_EQ(server->Count("files"), 2);
}

// Two ways to lose a download: the connection breaks in the middle, or the server refuses with an
// error status. Both must look the same to the caller and leave nothing on disk that a later
// request could take for a finished archive.
TEST_F(ContentServerTest, DroppedOrFailedDownloadLeavesNoArchiveAndIsAnsweredOnce) {
  struct Case {
    std::vector<std::string> fault;
    // The code the failure event should carry. For the dropped connection it is 200, since the
    // status line had already arrived when the transfer broke off; a good status alone does not
    // make a download successful.
    int64_t responseCode;
  };
  for (const Case& c : {Case{{"--drop", "files"}, 200}, Case{{"--fail", "files=503"}, 503}}) {
    SCOPED_TRACE(c.fault[0]);
    // Both rounds look for the same event name, so the second would end its wait on the first
    // round's event if the records were not cleared.
    Engine::Reset();
    ContentAnalytics::Reset();
    StartServer(c.fault);
    MakeReadyClient();
    FileManager files;
    std::string url = PackUrl(1);
    int successes = 0;
    std::vector<std::string> failures;
    files.CheckFilePath(
        url, "packs", 1, [&](const std::string&, FileManager::ReleaseFn) { ++successes; },
        [&](const std::string& reason) { failures.push_back(reason); });
    ASSERT_TRUE(StepUntil([&] { return Find("API_SR_FileDownload_Failed") != nullptr; }));
    auto* event = Find("API_SR_FileDownload_Failed");
    EXPECT_EQ(TextParam(*event, "When"), "packs");
    EXPECT_EQ(IntParam(*event, "ResponseCode"), c.responseCode);
    // The wait ended at the event, so a few more steps give a second or late callback the chance
    // to show itself before the calls are counted.
    for (int i = 0; i < 5; ++i) Engine::Step(1.f / 60);
    EXPECT_EQ(successes, 0);
    EXPECT_EQ(failures, std::vector<std::string>{FileManager::kDownloadFailed}) << "the caller hears it once";
    EXPECT_FALSE(fs::exists(DataFolder::Path() / APIManager::ArchiveNameOf(url).value()));
  }
}

// The local file is filled with the letter x in both rounds, so only its length can decide whether
// the download is skipped.
TEST_F(ContentServerTest, SizeCheckSkipsTheDownloadOnlyWhenTheLengthsMatch) {
  StartServer();
  MakeReadyClient();
  std::string url = PackUrl(1);
  auto target = DataFolder::Path() / APIManager::ArchiveNameOf(url).value();
  // The client stores an archive under the name the server has for it, so the same file name finds
  // the packed original to compare with.
  auto original = *Files::ReadBytes(content->path() / "out" / "files" / target.filename());
  struct Case {
    size_t size;
    int downloads;
  };
  // The server's count only grows, so each round is measured against the value at its start: one
  // more request when the lengths match, two more when the local file has just 10 bytes.
  int before = server->Count("files");
  for (Case c : {Case{original.size(), 0}, Case{10, 1}}) {
    std::vector<uint8_t> local(c.size, 'x');
    ASSERT_TRUE(Files::WriteAtomic(target, local));
    std::vector<float> progress;
    bool done = false;
    // Either callback ends the wait. Whether the right thing happened is read from the request
    // count and, after a download, from the file's bytes.
    api->RequestFileDownload(
        url, "packs", [&](const std::string&) { done = true; }, [&] { done = true; },
        [&](float p) { progress.push_back(p); });
    ASSERT_TRUE(StepUntil([&] { return done; }));
    EXPECT_EQ(server->Count("files") - before, 1 + c.downloads) << "a HEAD, plus the GET when sizes differ";
    before = server->Count("files");
    if (c.downloads) {
      EXPECT_EQ(*Files::ReadBytes(target), original);
      ASSERT_FALSE(progress.empty());
      // Progress is given in percent, so a finished download ends on 100 and not on 1.
      EXPECT_FLOAT_EQ(progress.back(), 100.f);
    }
  }
}

// Proves the archive format independently of the game's own packing code: an archive put together
// by standard tools has to open, and the same tool has to refuse it with a wrong password or when
// it is cut short.
TEST_F(ContentServerTest, ArchiveMadeWithOpensslAndZipOpensThroughTheGamePath) {
  if (!Process::FindProgram("openssl") || !Process::FindProgram("zip") || !Process::FindProgram("xxd"))
    GTEST_SKIP() << "openssl, zip and xxd are needed";
  TempDir work;
  // The layout is the bytes 03 01, an 8-byte salt for the encryption key, an 8-byte salt for the
  // HMAC key, a 16-byte IV, the AES-256-CBC ciphertext of the zip and a 32-byte HMAC-SHA256 tag.
  // The header is thus 2 + 8 + 8 + 16 = 34 bytes. The tag covers everything before it, so body.bin
  // must be complete before it is made. Both keys are 32 bytes from PBKDF2 with SHA-1 and 10000
  // rounds; tr strips the colons openssl prints between the bytes.
  std::string script = R"(set -e
cd ")" + work.path().string() +
                       R"("
mkdir -p "Level 3/v1" && printf 'level three' > "Level 3/v1/Level 3.bundle"
zip -qr plain.zip "Level 3"
ES=$(openssl rand -hex 8); HS=$(openssl rand -hex 8); IV=$(openssl rand -hex 16)
EK=$(openssl kdf -keylen 32 -kdfopt digest:SHA1 -kdfopt pass:PW -kdfopt hexsalt:$ES -kdfopt iter:10000 PBKDF2 | tr -d ':')
HK=$(openssl kdf -keylen 32 -kdfopt digest:SHA1 -kdfopt pass:PW -kdfopt hexsalt:$HS -kdfopt iter:10000 PBKDF2 | tr -d ':')
printf '0301%s%s%s' $ES $HS $IV | xxd -r -p > body.bin
openssl enc -aes-256-cbc -K $EK -iv $IV -in plain.zip >> body.bin
openssl dgst -sha256 -mac HMAC -macopt hexkey:$HK -binary body.bin > tag.bin
cat body.bin tag.bin > "f00d_Level 3.archive"
head -c 100 "f00d_Level 3.archive" > "cut_Level 3.archive"
)";
  auto made = RunProgram({"bash", "-c", script});
  ASSERT_EQ(made.exitCode, 0) << made.output;
  // Runs the packing tool's own open command, so this test needs neither a server nor an engine
  // client. The password is an argument because the archive was made with PW and not with the
  // suite's password.
  auto open = [&](const std::string& name, const std::string& password) {
    return RunProgram({SHELFWISE_PACK_BIN, "open", (work.path() / name).string(), "--password", password,
                       "--into", (work.path() / "into").string()});
  };
  auto good = open("f00d_Level 3.archive", "PW");
  ASSERT_EQ(good.exitCode, 0) << good.output;
  EXPECT_NE(good.output.find((work.path() / "into" / "Level 3" / "v1").string()), std::string::npos);
  EXPECT_EQ(*Files::ReadText(work.path() / "into" / "Level 3" / "v1" / "Level 3.bundle"), "level three");
  // A wrong password derives other keys, and the file cut to 100 bytes has lost its tag. The
  // caller gets the same exit code and the same words for both, so it cannot tell one from the
  // other.
  for (auto [name, password] :
       {std::pair{"f00d_Level 3.archive", "wrong"}, std::pair{"cut_Level 3.archive", "PW"}}) {
    auto refused = open(name, password);
    EXPECT_EQ(refused.exitCode, 1) << name;
    EXPECT_NE(refused.output.find("DECRYPT FAILED"), std::string::npos) << refused.output;
  }
  EXPECT_TRUE(fs::exists(work.path() / "f00d_Level 3.archive")) << "the tool never deletes a given archive";
}

TEST_F(ContentServerTest, WarehouseAndExperimentEndpointsValidateWhatArrives) {
  TempDir cfg;
  // The file has to be complete before the server is started with its path; being a temporary, the
  // stream is closed when this statement ends.
  std::ofstream(cfg / "exp.json") << R"({"runningAbTesting":"exp1","abTestingFields":["LevelCompleteVariant"],
      "configs":{"LevelCompleteVariant":2}})";
  StartServer({"--experiments", (cfg / "exp.json").string()});
  // A level log as the game's SDK writes it.
  Json wrapper = DataWrapper::Of(QLogFactory::Level(3, "normal", LevelStatus::Pass, 12.0)).ToJson();
  auto single =
      HttpClient::Post(server->Url("/event-log-v2"), wrapper.dump(), {{"Content-Type", "application/json"}});
  EXPECT_EQ(single.body, "Request processed successfully.");
  // The wrapper itself stays well formed and only the log text inside it is broken, so the server
  // has to parse the inner text as well to notice.
  Json bad = wrapper;
  bad["data"] = "not json";
  // A batch is an array of strings, each the text of one wrapper, which is why the wrappers are
  // dumped before they go in. The number 7 is valid JSON but not such a string. One entry is
  // accepted and two are refused, without the good one being lost.
  Json batch = Json::array({wrapper.dump(), bad.dump(), 7});
  auto answer = HttpClient::Post(server->Url("/batch/event-log-v2"), batch.dump());
  auto parsed = ParseJson(answer.body);
  ASSERT_TRUE(parsed && parsed->is_object()) << answer.body;
  EXPECT_EQ((*parsed)["successCount"], 1);
  EXPECT_EQ((*parsed)["failCount"], 2);
  EXPECT_EQ((*parsed)["errors"].size(), 2u);
  auto stats = ParseJson(server->Stats().body);
  // One from the single route and one from the batch; the two refused entries are not counted.
  EXPECT_EQ((*stats)["events"]["q_sdk_level_data"], 2);

  auto config = HttpClient::Post(server->Url("/kapigateway/abtestingservice/sdk-request/get-config"),
                                 R"({"packageName":"p","properties":{}})");
  auto cj = ParseJson(config.body);
  ASSERT_TRUE(cj && cj->is_object());
  EXPECT_EQ((*cj)["runningAbTesting"], "exp1");
  EXPECT_EQ((*cj)["configs"]["LevelCompleteVariant"], 2);
  // An empty array is valid JSON, yet the route wants an object and answers 400.
  EXPECT_EQ(
      HttpClient::Post(server->Url("/kapigateway/abtestingservice/sdk-request/get-config"), "[]").status,
      400);
}

TEST_F(ContentServerTest, PacksLoadTheirPicturesInIdOrderAndAreFetchedOnce) {
  StartServer();
  MakeReadyClient();
  Register();
  ASSERT_TRUE(api->isUserRegistered());
  auto* resources = GameObject::Create("Resources")->AddComponent<GameResourcesManager>();
  // The list of packs has to be there first, since it tells the manager which packs exist and
  // where to get them.
  ASSERT_TRUE(StepUntil([&] { return resources->packResorces.has_value(); }));
  ASSERT_EQ(resources->packResorces->size(), 2u);

  // Pack 2 is asked for first on purpose. It arrives alone, and once pack 1 follows, pack 1 must
  // stand before it, so the order comes from the ids and not from the arrival.
  resources->LoadPackResources(2);
  resources->LoadPackResources(2);  // already under way: not fetched twice
  ASSERT_TRUE(StepUntil([&] { return resources->packInfo.size() == 1; }));
  EXPECT_EQ(server->Count("files"), 1);
  resources->LoadPackResources(1);
  ASSERT_TRUE(StepUntil([&] { return resources->packInfo.size() == 2; }));
  EXPECT_EQ(resources->packInfo[0].packName, "pack_1");
  EXPECT_EQ(resources->packInfo[1].packName, "pack_2");
  // Pack 1 is the built-in goods in the built-in order, so an item's ItemIndex names the same good.
  ASSERT_EQ(resources->packInfo[0].objectSprite.size(), DefaultItemPack::Names().size());
  for (size_t i = 0; i < DefaultItemPack::Names().size(); ++i) {
    ASSERT_NE(resources->packInfo[0].objectSprite[i], nullptr) << i;
    EXPECT_EQ(resources->packInfo[0].objectSprite[i]->name, DefaultItemPack::Names()[i]);
  }
  ASSERT_EQ(resources->packInfo[1].objectSprite.size(), 2u);
  for (const auto& pack : resources->packInfo)
    for (const auto& sprite : pack.objectSprite) {
      ASSERT_NE(sprite, nullptr);
      EXPECT_EQ(sprite->w, 128);
    }
  EXPECT_FALSE(fs::exists(DataFolder::Path() / "pack_1")) << "the unpacked folder is released after loading";
  // The first resource is a loaded pack: the walk stops there, nothing more is asked.
  resources->LoadPackResources(2);
  resources->LoadPackResources(3);
  // A request that should not have been made would show up only after some steps, so the engine
  // runs on for ten frames before the counts are checked again.
  for (int i = 0; i < 10; ++i) Engine::Step(1.f / 60);
  EXPECT_EQ(resources->packInfo.size(), 2u);
  EXPECT_EQ(server->Count("files"), 2);
}

// Packs asked for in unlock order: a loaded first pack does not stop the second from coming.
TEST_F(ContentServerTest, PacksAskedForInUnlockOrderAllLoad) {
  StartServer();
  MakeReadyClient();
  Register();
  ASSERT_TRUE(api->isUserRegistered());
  auto* resources = GameObject::Create("Resources")->AddComponent<GameResourcesManager>();
  ASSERT_TRUE(StepUntil([&] { return resources->packResorces.has_value(); }));
  resources->LoadPackResources(1);
  ASSERT_TRUE(StepUntil([&] { return resources->packInfo.size() == 1; }));
  EXPECT_EQ(resources->packInfo[0].packName, "pack_1");
  // Pack 1 is loaded at this point, and asking for pack 2 must still get past it; the next count
  // of 2 is one download for each pack.
  resources->LoadPackResources(2);
  ASSERT_TRUE(StepUntil([&] { return resources->packInfo.size() == 2; }));
  EXPECT_EQ(resources->packInfo[1].packName, "pack_2");
  EXPECT_EQ(server->Count("files"), 2);
  resources->LoadPackResources(1);  // here already: not fetched again
  for (int i = 0; i < 10; ++i) Engine::Step(1.f / 60);
  EXPECT_EQ(server->Count("files"), 2);
}

TEST_F(ContentServerTest, TheRequestLogHasALinePerRequestAndNoToken) {
  TempDir logs;
  fs::path log = logs.path() / "server.log";
  {  // the server's stderr, its request log, into a file: the child keeps what it was started with
    // Descriptor 2 is swapped for the log file just around the start: the child inherits it, and
    // afterwards this process gets its own stderr back, so the test's messages do not end up in
    // the log being searched.
    int saved = ::dup(2), file = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    ::dup2(file, 2);
    ::close(file);
    StartServer();
    ::dup2(saved, 2);
    ::close(saved);
  }
  MakeReadyClient();
  Register();
  std::string token = Secrets::Get("AUTH_TOKEN");
  // Besides being the expected length, this makes the search below meaningful: an empty token
  // would be found in any text.
  ASSERT_EQ(token.size(), 64u);
  // The token in the header, as the game sends it, and in the query, as a careless client might.
  HttpRequest request;
  request.url = server->Url("/api/v1/resources/0?token=" + token + "&password=hunter2");
  request.headers = {{"Authorization", "Bearer " + token}};
  request.timeoutSeconds = 5;
  EXPECT_EQ(HttpClient::Send(request).status, 200);
  EXPECT_EQ(server->Stats().status, 200);
  server.reset();  // stopped: every line is written
  std::string text = Files::ReadText(log).value_or("");
  // The scheme word is searched for too, so a log that printed the Authorization header with its
  // token masked would fail as well.
  for (const std::string& secret :
       {token, std::string(kAdminToken), std::string("hunter2"), std::string("Bearer")})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in\n" << text;
  // Each method, path and status must stand side by side. The resources request was sent with a
  // query, so finding the status right after the path also shows that the query is left out of the
  // log.
  for (const char* line :
       {" POST /api/v1/users/register 200 ", " GET /api/v1/resources/0 200 ", " GET /admin/stats 200 "})
    EXPECT_NE(text.find(line), std::string::npos) << line << " not in\n" << text;
}

TEST_F(ContentServerTest, StatsAnswerOnlyTheOperator) {
  StartServer();
  EXPECT_EQ(server->Stats().status, 200);
  EXPECT_TRUE(ParseJson(server->Stats().body)->contains("requests"));
  // No token, a different one, and the right one with a letter added; the last would pass if only
  // the beginning were compared.
  for (const std::string& token : {std::string(), std::string("wrong-token"), std::string(kAdminToken) + "x"})
    EXPECT_EQ(server->Stats(token).status, 401) << token;
  // A server started without a token refuses everybody.
  ServerProcess bare({}, false);
  // Here the answer is 403 and not 401, with the usual token as well as with an empty one: when no
  // token was set, there is none that could be right.
  ASSERT_GT(bare.port(), 0);
  EXPECT_EQ(bare.Stats().status, 403);
  EXPECT_EQ(bare.Stats("").status, 403);
}

TEST_F(ContentServerTest, BodiesOverTheRouteLimitGet413) {
  StartServer();
  struct Case {
    const char* path;
    std::string body;
    long status;
    bool chunked = false;
  };
  // Whitespace keeps the large bodies valid JSON, so only their size decides.
  auto padded = [](char open, size_t size, char close) {
    // The result is an empty object or array of exactly `size` bytes. The size must be at least 2,
    // or the closing bracket would overwrite the opening one.
    std::string body(size, ' ');
    body.front() = open;
    body.back() = close;
    return body;
  };
  // The sizes bracket the limits. A single event or registration of 100 KiB, 102400 bytes, is too
  // large, while the batch route takes 600 KiB and refuses 2 MiB. A lower batch limit would break
  // the case that has to pass.
  std::vector<Case> cases = {
      {"/event-log-v2", padded('{', 100 << 10, '}'), 413},
      {"/api/v1/users/register", padded('{', 100 << 10, '}'), 413},
      {"/batch/event-log-v2", padded('[', 2 << 20, ']'), 413},
      {"/batch/event-log-v2", padded('[', 600 << 10, ']'), 200},  // a full queue of big wrappers fits
      {"/kapigateway/abtestingservice/sdk-request/get-config", R"({"packageName":"p","properties":{}})", 200},
      // Without a length a body could grow without bound. Small enough to sit in the socket's buffers:
      // the server answers at the headers, and a client still writing would see a broken pipe.
      {"/batch/event-log-v2", padded('[', 64 << 10, ']'), 411, true},
      {"/event-log-v2", "{}", 411, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.body.size()));
    HttpHeaders headers = {{"Content-Type", "application/json"}};
    // With chunked coding the request states no length, which is what the two cases expecting 411
    // are about.
    if (c.chunked) headers.emplace_back("Transfer-Encoding", "chunked");
    auto r = HttpClient::Post(server->Url(c.path), c.body, headers, 10);
    EXPECT_EQ(r.status, c.status) << r.error;
  }
}

// A raw connection to the server: what a client of its own writes, byte for byte.
class RawConnection {
 public:
  explicit RawConnection(int port) {
    // Close-on-exec keeps the socket out of server processes started later; a copy held there
    // would keep the connection open after this side had closed it.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Ten seconds for a single send or receive, so a server that never answers fails the test
    // instead of hanging it. A receive that times out returns an error, which ReadAll reports
    // through `broken`.
    timeval limit{10, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd_);
      // A failed connection leaves -1, which makes ok() false and the destructor do nothing.
      fd_ = -1;
    }
  }
  ~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Sends all of `bytes`; false (errno kept) when the connection broke first.
  bool SendAll(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      // A send may take only part of the bytes, so the loop goes on from where it stopped. Without
      // MSG_NOSIGNAL, writing to a connection the server has closed would raise SIGPIPE and end
      // the whole test program.
      ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
  // Everything the server sends until it closes; `broken` when that ended in an error (a reset).
  std::string ReadAll(bool& broken) {
    std::string text;
    char buffer[4096];
    // Only a close by the server, an error or the timeout ends this loop, so a connection the
    // server keeps open is read until the timeout. What arrived before an error is still returned.
    // `broken` is only ever set to true, so the caller has to start it as false.
    for (;;) {
      ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n == 0) break;
      if (n < 0) {
        broken = true;
        break;
      }
      text.append(buffer, static_cast<size_t>(n));
    }
    return text;
  }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

TEST_F(ContentServerTest, AClientThatSendsAnOversizedBodyWholeStillReadsThe413) {
  StartServer();
  // Far more than the socket buffers hold: the client can only finish sending if the server reads.
  for (size_t size : {size_t(100) << 10, size_t(4) << 20}) {
    SCOPED_TRACE(size);
    RawConnection c(server->port());
    ASSERT_TRUE(c.ok());
    std::string body(size, ' ');
    body.front() = '{';
    body.back() = '}';
    std::string request =
        "POST /event-log-v2 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
        "Content-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body;
    // Nothing is read until the whole body is sent, like a simple client would do. If the server
    // stopped reading after the headers, the buffers would fill up and this send would stall or
    // break.
    EXPECT_TRUE(c.SendAll(request)) << "the connection broke while the body was sent: "
                                    << std::strerror(errno);
    bool broken = false;
    std::string answer = c.ReadAll(broken);
    // A search backwards limited to position 0 is a starts-with test: the result is 0 only when
    // the text begins with these words.
    EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << answer.substr(0, 200);
    // Closing a socket that still holds unread input makes TCP send a reset, which can destroy an
    // answer already on its way. The refusal is therefore reliable only if the connection ends in
    // order.
    EXPECT_FALSE(broken) << "the answer ended in a reset";
  }
  EXPECT_EQ(server->Stats().status, 200) << "the server is still up";
}

// A web page of an origin the server was given may call it from its scripts (CORS): its preflight is
// answered and every answer, errors too, names that origin. Any other origin, one that only looks
// like it, or none gets no CORS header at all, so the browser keeps other pages from reading answers.
TEST_F(ContentServerTest, CorsAnswersExactlyTheOriginsItWasGiven) {
  StartServer({"--cors-origin", "https://game.example", "--cors-origin", "http://127.0.0.1:8000"});
  auto send = [&](const std::string& head) {
    RawConnection c(server->port());
    EXPECT_TRUE(c.ok());
    EXPECT_TRUE(c.SendAll(head + "Host: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    bool broken = false;
    std::string answer = c.ReadAll(broken);
    // The cut keeps the line end of the last header, so searches that include it match there too.
    // If there is no blank line, adding 2 to npos wraps round to 1 and only one character is left,
    // which fails the checks that look for a status or a header.
    return answer.substr(0, answer.find("\r\n\r\n") + 2);  // the status line and headers
  };
  auto preflight = [](const std::string& origin) {
    return "OPTIONS /api/v1/users/register HTTP/1.1\r\nOrigin: " + origin +
           "\r\nAccess-Control-Request-Method: POST\r\nAccess-Control-Request-Headers: content-type\r\n";
  };
  for (const char* origin : {"https://game.example", "http://127.0.0.1:8000"}) {
    SCOPED_TRACE(origin);
    // The line end belongs to the search text, so a longer origin that merely begins with this one
    // would not match.
    std::string allow = std::string("Access-Control-Allow-Origin: ") + origin + "\r\n";
    std::string answer = send(preflight(origin));
    EXPECT_EQ(answer.rfind("HTTP/1.1 204", 0), 0u) << answer;
    EXPECT_NE(answer.find(allow), std::string::npos) << answer;
    EXPECT_NE(answer.find("Access-Control-Allow-Methods: GET, HEAD, POST\r\n"), std::string::npos) << answer;
    EXPECT_NE(answer.find("Access-Control-Allow-Headers: Authorization, Content-Type\r\n"), std::string::npos)
        << answer;
    answer = send(std::string("GET /geo HTTP/1.1\r\nOrigin: ") + origin + "\r\n");
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    EXPECT_NE(answer.find(allow), std::string::npos) << answer;
    // The headers depend on who asks, so caches must be told to keep the answers for different
    // origins apart.
    EXPECT_NE(answer.find("Vary: Origin\r\n"), std::string::npos) << answer;
    // A refusal is readable by the page too (its script learns why).
    answer = send(std::string("POST /api/v1/levels HTTP/1.1\r\nOrigin: ") + origin +
                  "\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
    EXPECT_EQ(answer.rfind("HTTP/1.1 401", 0), 0u) << answer;
    EXPECT_NE(answer.find(allow), std::string::npos) << answer;
  }
  // Each of these misses in one way: a foreign host, the allowed name as a mere prefix, another
  // scheme, the default port written out, capital letters, the word null. The comparison is by
  // exact text, so even a spelling that means the same place is not accepted. The empty entry
  // sends no Origin header at all.
  for (const char* origin :
       {"https://other.example", "https://game.example.other.example", "http://game.example",
        "https://game.example:443", "HTTPS://GAME.EXAMPLE", "null", ""}) {
    SCOPED_TRACE(origin);
    std::string header = *origin ? std::string("Origin: ") + origin + "\r\n" : std::string();
    std::string answer = send("OPTIONS /api/v1/users/register HTTP/1.1\r\n" + header +
                              "Access-Control-Request-Method: POST\r\n");
    EXPECT_EQ(answer.find("Access-Control-"), std::string::npos) << answer;
    EXPECT_EQ(answer.rfind("HTTP/1.1 204", 0), std::string::npos) << answer;
    answer = send("GET /geo HTTP/1.1\r\n" + header);
    // The request itself is still served. Leaving out the headers only stops a browser from
    // passing the answer to the page; it does not turn other clients away.
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    EXPECT_EQ(answer.find("Access-Control-"), std::string::npos) << answer;
  }
  // Two Origin headers are no origin.
  std::string answer =
      send("GET /geo HTTP/1.1\r\nOrigin: https://game.example\r\nOrigin: https://game.example\r\n");
  EXPECT_EQ(answer.find("Access-Control-"), std::string::npos) << answer;
}

TEST_F(ContentServerTest, AnOriginThatIsNoOriginIsRefusedAtTheStart) {
  // Origins are compared as exact text, so a value no browser would send could never match and is
  // better refused early. The list has a wildcard, a missing scheme, a trailing slash, a path, a
  // foreign scheme, a capital letter, ports outside 1 to 65535, an empty host and a user name.
  for (const char* bad : {"*", "game.example", "https://game.example/", "https://game.example/path",
                          "ftp://game.example", "https://Game.example", "https://game.example:0",
                          "https://game.example:99999", "https://", "https://user@game.example"}) {
    SCOPED_TRACE(bad);
    // RunProgram waits for the end of the program, so this also shows that the server gives up by
    // itself instead of starting to listen.
    auto r = RunProgram({SHELFWISE_SERVER_BIN, "--port", "0", "--cors-origin", bad});
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("bad --cors-origin"), std::string::npos) << r.output;
  }
}

TEST_F(ContentServerTest, ATokenHeaderWithANulByteIsRefused) {
  StartServer();
  // Registered over a plain socket too: this process then never loads the network library, whose
  // dynamically loaded thread-local data the leak checker of this toolchain misreads at exit.
  std::string answer = [&] {
    RawConnection c(server->port());
    std::string body = R"({"game_id":1})";
    c.SendAll(
        "POST /api/v1/users/register HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
        "Content-Type: application/json\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body);
    bool broken = false;
    return c.ReadAll(broken);
  }();
  // The JSON starts 4 characters after this position, behind the two line ends that close the
  // headers.
  size_t bodyAt = answer.find("\r\n\r\n");
  ASSERT_NE(bodyAt, std::string::npos) << answer;
  auto registered = ParseJson(answer.substr(bodyAt + 4));
  ASSERT_TRUE(registered && registered->contains("token")) << answer;
  std::string token = (*registered)["token"].get<std::string>();
  auto levels = [&](const std::string& authorization) {
    RawConnection c(server->port());
    std::string body = R"({"game_id":1,"level_no":1,"variant_id":0})";
    std::string request =
        "POST /api/v1/levels HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " + authorization +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
        body;
    c.SendAll(request);
    // This request does not ask for the connection to be closed, so reading ends when the server
    // closes it or at the receive timeout. Either way the text received is returned, and how it
    // ended does not matter here.
    bool broken = false;
    return c.ReadAll(broken);
  };
  EXPECT_EQ(levels("Bearer " + token).rfind("HTTP/1.1 200", 0), 0u) << "the token as issued";
  // The length of 5 is needed: without it the string would be built only up to the NUL, which is
  // to say empty, and the valid token would be sent unchanged. Code that treats the header as a C
  // string would see just the valid part and let the request in.
  std::string withJunk = levels("Bearer " + token + std::string("\0junk", 5));
  EXPECT_EQ(withJunk.rfind("HTTP/1.1 400", 0), 0u) << withJunk;
  EXPECT_NE(withJunk.find("the Authorization header holds a NUL byte"), std::string::npos) << withJunk;
  // The operator's routes read the same header.
  std::string operatorAnswer = [&] {
    RawConnection c(server->port());
    c.SendAll("GET /admin/stats HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
              std::string(kAdminToken) + std::string("\0x", 2) + "\r\n\r\n");
    bool broken = false;
    return c.ReadAll(broken);
  }();
  EXPECT_EQ(operatorAnswer.rfind("HTTP/1.1 400", 0), 0u) << operatorAnswer;
}

TEST_F(ContentServerTest, WithExitWithParentTheServerEndsWithTheProcessThatStartedIt) {
  // A shell starts the server in the background, prints its id and ends, as a crashed test would.
  std::string command = std::string("sh -c '") + SHELFWISE_SERVER_BIN +
                        " --port 0 --exit-with-parent >/dev/null 2>&1 & echo $!; sleep 0.5'";
  // The server's own output goes to /dev/null, so the pipe carries only the process id. The half
  // second of sleep keeps the shell alive long enough for the server to start under a living
  // parent.
  FILE* shell = ::popen(command.c_str(), "r");
  ASSERT_TRUE(shell);
  int pid = 0;
  ASSERT_EQ(std::fscanf(shell, "%d", &pid), 1);
  ::pclose(shell);  // the shell has ended
  ASSERT_GT(pid, 0);
  // Ended: no such process, or one that is only waiting to be reaped.
  auto ended = [pid] {
    // Signal 0 delivers nothing and only asks whether the process exists. A process that has ended
    // but was not yet collected still exists, so its state is looked up as well.
    if (::kill(pid, 0) != 0) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The line looks like "123 (name) Z ...": the state letter comes two characters after the
    // closing bracket. The search runs from the end because the name may contain brackets itself.
    // An unreadable file gives empty text and counts as not ended, so the next round decides.
    auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
  };
  bool gone = false;
  // Up to 500 rounds of 10 ms, about 5 seconds, and it stops as soon as the process is gone.
  for (int i = 0; i < 500 && !gone; ++i) {
    gone = ended();
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Cleans up in the failing case, so that no server is left running after the test.
  if (!gone) ::kill(pid, SIGKILL);
  EXPECT_TRUE(gone) << "the server outlived the process that started it";
}

TEST_F(ContentServerTest, IdleConnectionsDoNotHoldUpOtherRequests) {
  StartServer();
  std::vector<int> idle;
  // These clients connect and then send nothing, which would tie up every worker of a server that
  // gives each connection a thread from a small pool.
  for (int i = 0; i < 40; ++i) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(server->port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) idle.push_back(fd);
  }
  EXPECT_EQ(idle.size(), 40u);
  auto start = std::chrono::steady_clock::now();
  // The timeout of 8 seconds is the real pass mark, since a request held up longer gets no status
  // 200. The measured time is only printed.
  auto r = HttpClient::Get(server->Url("/geo"), 8);  // generous: idle sockets once held it for 10 s+
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("a request behind 40 idle connections took %.3f s\n", seconds);
  EXPECT_EQ(r.status, 200) << r.error;
  // Closed only after the answer has come, so all the connections stayed idle for the whole
  // request.
  for (int fd : idle) ::close(fd);
}

}  // namespace

#endif
