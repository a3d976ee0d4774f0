/*
 * Converts C++ structs to JSON text and back, and pins down how the reader treats input that
 * doesn't fit. Each struct lists its members in SW_RECORD, which lets ToJsonText write them and
 * ParseRecord fill them. The tests compare whole output strings, so order and spacing count. On
 * the reading side a wrong member costs only that member, while text that isn't an object fails
 * the whole call. What went wrong shows up in an optional list of problems and in the error log.
 */
#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/formats/JsonRecord.h"

using namespace sw;

namespace {
// Record shapes as the backend client declares them.
struct UserInfo {
  int32_t game_id = 0;
  std::string name;
  std::string profile_id;
  int32_t age = 0;
  std::string sex;
  std::string country;
  std::string country_code;
  std::string user_type;
  SW_RECORD(UserInfo, game_id, name, profile_id, age, sex, country, country_code, user_type)
};

struct VersionDetail {
  std::string version_number;
  SW_RECORD(VersionDetail, version_number)
};

struct LevelResponse {
  int32_t id = 0;
  int32_t level_from = 0;
  // Holds three inputs in two states: a JSON null and a missing key both read as nullopt, and text
  // reads as a value.
  std::optional<std::string> asset_bundle;
  VersionDetail get_version_details;
  SW_RECORD(LevelResponse, id, level_from, asset_bundle, get_version_details)
};

struct LevelResponseData {
  bool status = false;
  LevelResponse data;
  SW_RECORD(LevelResponseData, status, data)
};

struct GameResource {
  int32_t id = 0;
  std::string resource_file;
  std::string description;
  SW_RECORD(GameResource, id, resource_file, description)
};

struct ResourceData {
  int32_t id = 0;
  std::string name;
  std::vector<GameResource> game_resources;
  SW_RECORD(ResourceData, id, name, game_resources)
};

struct GameResourceData {
  bool status = false;
  std::vector<ResourceData> data;
  SW_RECORD(GameResourceData, status, data)
};

struct Mixed {
  int64_t big = 0;
  float ratio = 0;
  std::map<std::string, int32_t> counts;
  // Takes a JSON value of whatever shape as it stands, without mapping it to members.
  Json extra;
  SW_RECORD(Mixed, big, ratio, counts, extra)
};
}  // namespace

TEST(JsonRecord, WritesMembersInDeclarationOrder) {
  UserInfo u;
  u.game_id = 9;
  u.name = "Kovu";
  u.profile_id = "0";
  u.age = 14;
  u.sex = "Other";
  u.country = "Germany";
  u.country_code = "DE";
  u.user_type = "Guest";
  EXPECT_EQ(ToJsonText(u),
            R"({"game_id":9,"name":"Kovu","profile_id":"0","age":14,"sex":"Other","country":"Germany",)"
            R"("country_code":"DE","user_type":"Guest"})");
  // An empty optional is written as null and keeps its key; it isn't dropped from the output.
  LevelResponseData level;
  level.data.asset_bundle = std::nullopt;
  EXPECT_EQ(ToJsonText(level), R"({"status":false,"data":{"id":0,"level_from":0,"asset_bundle":null,)"
                               R"("get_version_details":{"version_number":""}}})");
  // The round trip is compared as text because UserInfo defines no equality operator.
  auto back = ParseRecord<UserInfo>(ToJsonText(u));
  ASSERT_TRUE(back);
  EXPECT_EQ(ToJsonText(*back), ToJsonText(u));
}

TEST(JsonRecord, ReadsMemberByMemberKeepingDefaultsAndReportingWrongTypes) {
  // "age" is text, "id" of the second resource too, a resource is a number, "status" is 1:
  // each keeps its default and is reported with its path; everything else is read.
  const char* text = R"({
    "status": 1,
    "unknown": {"ignored": true},
    "data": [
      {"id": 1, "name": "Object_Pack", "game_resources": [
        {"id": 10, "resource_file": "http://files/a_pack_1.zip", "description": "pack_1", "extra": 5},
        {"id": "eleven", "resource_file": "http://files/b_pack_2.zip", "description": "pack_2"},
        7
      ]},
      {"name": null}
    ]
  })";
  LogCapture log;
  std::vector<std::string> problems;
  auto parsed = ParseRecord<GameResourceData>(text, &problems);
  ASSERT_TRUE(parsed);
  EXPECT_FALSE(parsed->status);
  // The second element holds only a null name, yet it stays in the vector with default members.
  // That null isn't counted as a problem either.
  ASSERT_EQ(parsed->data.size(), 2u);
  const auto& packs = parsed->data[0].game_resources;
  ASSERT_EQ(packs.size(), 2u);  // the bare 7 is left out
  EXPECT_EQ(packs[0].id, 10);
  EXPECT_EQ(packs[0].description, "pack_1");
  // A bad member doesn't remove its record: the id falls back to 0 and the rest of that resource
  // is still read.
  EXPECT_EQ(packs[1].id, 0);
  EXPECT_EQ(packs[1].resource_file, "http://files/b_pack_2.zip");
  EXPECT_EQ(parsed->data[1].name, "");
  // Paths count positions in the JSON array, not in the vector: the bare 7 is reported as index 2
  // although packs has only two elements.
  EXPECT_EQ(problems, (std::vector<std::string>{
                          "status: expected boolean, got integer",
                          "data[0].game_resources[1].id: expected integer, got string",
                          "data[0].game_resources[2]: expected object, got integer",
                      }));
  EXPECT_TRUE(log.ContainsError("GameResourceData: data[0].game_resources[1].id"));
}

TEST(JsonRecord, OptionalsNumbersAndRawJson) {
  struct Case {
    const char* text;
    std::optional<std::string> assetBundle;
    int32_t levelFrom;
    size_t problemCount;
  };
  // The count of problems matters as much as the value. 4294967296 is 2 to the power 32 and would
  // wrap to 0 in 32 bits, which equals the default, so only the count of 1 tells a refusal from a
  // silent wrap.
  std::vector<Case> cases = {
      {R"({"data":{"asset_bundle":"http://f/x_Level 3.zip","level_from":3}})", "http://f/x_Level 3.zip", 3,
       0},
      {R"({"data":{"asset_bundle":null}})", std::nullopt, 0, 0},
      {R"({"data":{}})", std::nullopt, 0, 0},
      {R"({"data":{"level_from":3.0}})", std::nullopt, 3, 0},         // a whole number written as float
      {R"({"data":{"level_from":3.5}})", std::nullopt, 0, 1},         // not whole
      {R"({"data":{"level_from":4294967296}})", std::nullopt, 0, 1},  // past 32 bits
      {R"({"data":{"asset_bundle":12}})", std::nullopt, 0, 1},
      {R"({"data":"oops"})", std::nullopt, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> problems;
    auto parsed = ParseRecord<LevelResponseData>(c.text, &problems);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->data.asset_bundle, c.assetBundle);
    EXPECT_EQ(parsed->data.level_from, c.levelFrom);
    EXPECT_EQ(problems.size(), c.problemCount);
  }
  // The big value is 2 to the power 33, so it survives only as 64 bits. An integer is accepted for
  // the float member, and the map drops "b" instead of storing it as 0.
  auto mixed =
      ParseRecord<Mixed>(R"({"big":8589934592,"ratio":2,"counts":{"a":1,"b":"x"},"extra":[1,{"k":2}]})");
  ASSERT_TRUE(mixed);
  EXPECT_EQ(mixed->big, 8589934592LL);
  EXPECT_FLOAT_EQ(mixed->ratio, 2.0f);
  EXPECT_EQ(mixed->counts, (std::map<std::string, int32_t>{{"a", 1}}));
  EXPECT_EQ(mixed->extra.dump(), R"([1,{"k":2}])");
}

TEST(JsonRecord, TextThatIsNotAnObjectIsAReportedFailure) {
  // The last text is a complete object followed by a stray brace, so leftovers after a valid
  // object must fail too.
  for (const char* text : {"", "{\"status\": tru", "[1,2]", "\"text\"", "null", "{\"a\":1}}"}) {
    SCOPED_TRACE(text);
    LogCapture log;
    EXPECT_FALSE(ParseRecord<LevelResponseData>(text));
    EXPECT_TRUE(log.ContainsError("LevelResponseData: the text is not a JSON object"));
  }
  UserInfo bad;
  bad.name = "\xff\xfe broken";  // invalid UTF-8 from somewhere must not throw when written
  EXPECT_NE(ToJsonText(bad).find("broken"), std::string::npos);
}
