// The studio backend's request handling without a transport, as the game's embedded backend asks it:
// the answers of its routes to requests a transport hands over, its body limits, and the bounded
// warehouse a player's own device keeps.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>

#include "platform/formats/Files.h"
#include "platform/formats/JsonParse.h"
#include "platform/testing/ServicesTestSupport.h"
#include "server/StudioBackend.h"

using namespace sw;
using namespace sw::server;

namespace {

// A valid warehouse wrapper (the event batch fuzz seed) with its record's uuid replaced.
std::string WarehouseWrapper(int n) {
  // Parsed once, on the first call. Every call edits its own copies, so one record's uuid never
  // leaks into the next.
  static const Json seed = *ParseJsonChecked(
      Files::ReadText(std::string(SHELFWISE_SOURCE_DIR) + "/fuzz/corpus/event_batch/single.json")
          .value_or(""));
  Json wrapper = seed;
  // The wrapper's data member is a string that itself holds JSON text, so the record is parsed
  // out, changed and dumped back into a string.
  Json record = *ParseJsonChecked(wrapper["data"].get<std::string>());
  char uuid[40];
  // Zero-padding to twelve digits keeps the uuid at its 36 characters, within the buffer: 349
  // gives a last group of 000000000349. Different n give different uuids.
  std::snprintf(uuid, sizeof uuid, "00000000-0000-4000-8000-%012d", n);
  record["uuid"] = uuid;
  wrapper["data"] = record.dump();
  return wrapper.dump();
}

// Body and authorization may be left out; an empty authorization stands for a request without a
// token.
BackendRequest BackendCall(std::string method, std::string path, std::string body = {},
                           std::string auth = {}) {
  BackendRequest r;
  r.method = std::move(method);
  r.path = std::move(path);
  r.body = std::move(body);
  r.authorization = std::move(auth);
  return r;
}

}  // namespace

TEST(StudioBackend, RoutesAnswerTheRequestsATransportHandsOver) {
  sw::testing::TempDir dir;
  // The index and the archive are in place before Prepare. The index lies in the content folder
  // and the archive one level down, in files, which the path case below relies on.
  Files::WriteAtomic(dir.path() / "content" / "content-index.json",
                     R"({"levels":[{"level_no":1,"archive":"a_Level 1.archive"}],"packs":[]})");
  Files::WriteAtomic(dir.path() / "content" / "files" / "a_Level 1.archive", "archive bytes");
  BackendOptions options;
  options.contentDir = dir.path() / "content";
  options.database = dir.path() / "backend.db";
  // Level records build their archive links on this base. The .invalid domain is reserved and
  // never resolves, which does no harm here since nothing is fetched over a network.
  options.baseUrl = "http://embedded.invalid";
  StudioBackend backend(options);
  std::string message;
  ASSERT_TRUE(backend.Prepare(message)) << message;

  BackendAnswer reg = backend.Handle(BackendCall("POST", "/api/v1/users/register", R"({"game_id":1})"));
  ASSERT_EQ(reg.status, 200) << reg.body;
  // The cases below carry this token, so registration has to come before the table is built. An
  // answer that is not JSON leaves a null here, and get then throws and fails the test.
  std::string token = ParseJsonChecked(reg.body).value_or(Json())["token"].get<std::string>();
  // The archive's name has a space: the record's link must show it as %20, while the file route
  // takes both spellings. The escaped ..%2F path points at the index file, which does exist, so
  // its 404 is not that of a missing file. The oversized body is just one byte over
  // kJsonBodyLimit.
  struct Case {
    const char* what;
    BackendRequest request;
    int status;
    const char* contains;  // in the body, or none
  } cases[] = {
      {"the level record", BackendCall("POST", "/api/v1/levels", R"({"level_no":1})", "Bearer " + token), 200,
       "http://embedded.invalid/files/a_Level%201.archive"},
      {"without the token", BackendCall("POST", "/api/v1/levels", R"({"level_no":1})"), 401,
       "Unauthenticated."},
      {"a wrong token", BackendCall("GET", "/api/v1/resources/1", "", "Bearer nope"), 401,
       "Unauthenticated."},
      {"a resource list of no number", BackendCall("GET", "/api/v1/resources/x", "", "Bearer " + token), 404,
       nullptr},
      {"a file", BackendCall("GET", "/files/a_Level%201.archive"), 200, nullptr},
      {"a file's head", BackendCall("HEAD", "/files/a_Level 1.archive"), 200, nullptr},
      {"a path out of the folder", BackendCall("GET", "/files/..%2Fcontent-index.json"), 404, nullptr},
      {"a body over the route's limit", BackendCall("POST", "/geo", std::string(kJsonBodyLimit + 1, 'x')),
       413, "at most"},
      {"an unknown route", BackendCall("GET", "/nothing"), 404, nullptr},
      {"a GET route posted to", BackendCall("POST", "/remote-config"), 404, nullptr},
      {"the operator's routes without a token configured", BackendCall("GET", "/admin/stats"), 403,
       "No admin token"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BackendAnswer a = backend.Handle(c.request);
    EXPECT_EQ(a.status, c.status) << a.body;
    // A null contains leaves only the status checked.
    if (c.contains) EXPECT_NE(a.body.find(c.contains), std::string::npos) << a.body;
  }
  BackendAnswer file = backend.Handle(BackendCall("HEAD", "/files/a_Level%201.archive"));
  // The answer names the file by its path on disk, with %20 decoded to a space, instead of
  // carrying its bytes.
  EXPECT_EQ(file.file, dir.path() / "content" / "files" / "a_Level 1.archive")
      << "the transport sends the file";
}

TEST(StudioBackend, AWarehouseWithALimitKeepsTheNewestRecords) {
  sw::testing::TempDir dir;
  BackendOptions options;
  options.database = dir.path() / "backend.db";
  // The listing below needs an operator token; with none configured the admin routes answer 403,
  // as the test above shows.
  options.adminToken = "operator";
  options.maxStoredEvents = 100;
  StudioBackend backend(options);
  std::string message;
  ASSERT_TRUE(backend.Prepare(message)) << message;
  // Seven batches of 50 store 350 records with uuids numbered 0 to 349 in the order sent, so a
  // uuid tells a record's age.
  for (int batch = 0; batch < 7; ++batch) {
    Json body = Json::array();
    for (int i = 0; i < 50; ++i) body.push_back(WarehouseWrapper(batch * 50 + i));
    BackendAnswer a = backend.Handle(BackendCall("POST", "/batch/event-log-v2", body.dump()));
    ASSERT_EQ(a.status, 200) << a.body;
    // All 50 must be accepted, or the sizes checked below would say nothing about pruning.
    ASSERT_EQ(ParseJsonChecked(a.body).value_or(Json())["successCount"], 50) << a.body;
  }
  BackendAnswer listed = backend.Handle(BackendCall("GET", "/admin/events", "", "Bearer operator"));
  ASSERT_EQ(listed.status, 200) << listed.body;
  Json events = ParseJsonChecked(listed.body).value_or(Json())["events"];
  ASSERT_TRUE(events.is_array());
  EXPECT_GE(events.size(), 100u);
  // Pruning runs in steps, so the stored count may pass the limit between two of them. Cut to 100
  // after the 300th record, the warehouse would hold 150 after the last batch; hence a range
  // instead of an exact size.
  EXPECT_LT(events.size(), 200u) << "pruned every 100 records to the limit";
  // The list runs from oldest to newest. The last record sent is 6 * 50 + 49 = 349.
  EXPECT_EQ(events.back()["uuid"], "00000000-0000-4000-8000-000000000349") << "the newest stays";
  EXPECT_NE(events.front()["uuid"], "00000000-0000-4000-8000-000000000000") << "the oldest went";
}

TEST(StudioBackend, ALevelRecordTellsTheDifficultyLabelItsIndexEntryHas) {
  // An empty told means the record must leave level_type out altogether, not send a default: 0 is
  // itself a valid label.
  struct Case {
    const char* what;
    const char* entry;  // the members the index entry has beside its number and archive
    std::optional<int> told;
  } cases[] = {
      {"a normal level", R"("level_type":0)", 0},
      {"a hard level", R"("level_type":1)", 1},
      {"a super-hard level", R"("level_type":2)", 2},
      {"an index without labels", R"("bundle_version":"1")", std::nullopt},
      {"a label the game does not know", R"("level_type":7)", std::nullopt},
      {"a label that is no number", R"("level_type":"hard")", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sw::testing::TempDir dir;
    // The entry text is spliced in after the archive's comma, so it must be one or more complete
    // members without a trailing comma.
    Files::WriteAtomic(dir.path() / "content" / "content-index.json",
                       std::string(R"({"levels":[{"level_no":3,"archive":"a_Level 3.archive",)") + c.entry +
                           R"(}],"packs":[]})");
    BackendOptions options;
    options.contentDir = dir.path() / "content";
    options.database = dir.path() / "backend.db";
    StudioBackend backend(options);
    std::string message;
    ASSERT_TRUE(backend.Prepare(message)) << message;
    // Each case has its own folder and database, so a token from an earlier case is not reused and
    // the player registers anew.
    BackendAnswer reg = backend.Handle(BackendCall("POST", "/api/v1/users/register", R"({"game_id":1})"));
    std::string token = ParseJsonChecked(reg.body).value_or(Json())["token"].get<std::string>();
    BackendAnswer a =
        backend.Handle(BackendCall("POST", "/api/v1/levels", R"({"level_no":3})", "Bearer " + token));
    ASSERT_EQ(a.status, 200) << a.body;
    Json data = ParseJsonChecked(a.body).value_or(Json())["data"];
    // The fallback -1 equals none of the expected labels, so a missing member fails even where 0
    // is expected.
    if (c.told)
      EXPECT_EQ(data.value("level_type", -1), *c.told) << a.body;
    else
      EXPECT_FALSE(data.contains("level_type")) << a.body;
    // Another level's record tells nothing of this one's label.
    BackendAnswer other =
        backend.Handle(BackendCall("POST", "/api/v1/levels", R"({"level_no":4})", "Bearer " + token));
    // Level 4 is not in the index, so a label here could only have come from level 3's entry.
    EXPECT_FALSE(ParseJsonChecked(other.body).value_or(Json())["data"].contains("level_type")) << other.body;
  }
}
