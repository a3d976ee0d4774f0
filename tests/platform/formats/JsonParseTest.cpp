// The checked JSON parse every outside text goes through: nesting and size caps, clear reasons, and
// writing that survives bytes that are not UTF-8.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "platform/Log.h"
#include "platform/formats/JsonParse.h"
#include "platform/formats/JsonRecord.h"
#include "platform/testing/ServicesTestSupport.h"

using namespace sw;

namespace {
std::string Nested(int depth, const std::string& inner = "1") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}
std::string NestedObjects(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += R"({"a":)";
  s += "1";
  return s + std::string(depth, '}');
}

// The text is made when its case runs: the cases are copied several times when each test program
// starts, and one of them is 8 MB.
struct ParseCase {
  const char* name;
  std::function<std::string()> text;
  bool accepted;
  std::string reason;  // part of the error when refused
};

// Shown by name in test output instead of megabytes of brackets.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class JsonParseCase : public ::testing::TestWithParam<ParseCase> {};

TEST_P(JsonParseCase, AcceptsWithinTheLimitsAndNamesTheReasonOtherwise) {
  const ParseCase& c = GetParam();
  std::string error;
  const std::string text = c.text();
  auto j = ParseJsonChecked(text, &error);
  EXPECT_EQ(j.has_value(), c.accepted) << error;
  if (!c.accepted) EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  // ParseJson, which most callers use, is the same parse.
  EXPECT_EQ(ParseJson(text).has_value(), c.accepted);
}

const JsonLimits kDefaults;

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonParseCase,
    ::testing::Values(
        ParseCase{"ArraysAtTheDepthLimit", [] { return Nested(kDefaults.maxDepth); }, true, ""},
        ParseCase{"ArraysOneOverTheLimit", [] { return Nested(kDefaults.maxDepth + 1); }, false,
                  "nested deeper than 64 levels"},
        ParseCase{"ObjectsAtTheDepthLimit", [] { return NestedObjects(kDefaults.maxDepth); }, true, ""},
        ParseCase{"ObjectsOneOverTheLimit", [] { return NestedObjects(kDefaults.maxDepth + 1); }, false,
                  "nested deeper than 64"},
        // 200 KB of brackets, the shape that ran the server out of stack.
        ParseCase{"HugeNesting", [] { return Nested(100000); }, false, "at byte 65"},
        ParseCase{"UnclosedNesting", [] { return std::string(100000, '['); }, false, "nested deeper"},
        // Brackets inside texts, escaped quotes included, are not nesting.
        ParseCase{"BracketsInTexts", [] { return R"(["[[[[\"[[[[", ")" + std::string(200, '{') + R"("])"; },
                  true, ""},
        ParseCase{"OverTheSizeCap", [] { return "[" + std::string(kDefaults.maxBytes, ' ') + "]"; }, false,
                  "over the limit of 8388608"},
        ParseCase{"NotJson", [] { return std::string("{\"a\":"); }, false, "not valid JSON"},
        ParseCase{"NumberBeyondADouble", [] { return std::string("[1e400]"); }, false, "not valid JSON"},
        ParseCase{"BadUtf8", [] { return std::string("[\"\xff\xfe\"]"); }, false, "not valid JSON"},
        // A NUL byte outside a string does not end the text: what follows it would be hidden data.
        ParseCase{"NulAfterANumber", [] { return std::string("123\0", 4); }, false, "a NUL byte at byte 4"},
        ParseCase{"NulThenJunk", [] { return std::string("{\"a\":1}\0{{{{ not json", 20); }, false,
                  "a NUL byte at byte 8"},
        ParseCase{"NulBetweenMembers", [] { return std::string("{\"a\":1,\0\"b\":2}", 14); }, false,
                  "a NUL byte at byte 8"},
        ParseCase{"NulInsideAString", [] { return std::string("[\"a\0b\"]", 7); }, false, "not valid JSON"},
        ParseCase{"EscapedNulInAString", [] { return std::string(R"(["a\u0000b"])"); }, true, ""},
        // Keys given twice are the reader's choice unless asked otherwise (see UniqueKeysWhenAsked).
        ParseCase{"DuplicateKeysByDefault", [] { return std::string(R"({"a":1,"a":2})"); }, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonParse, ReasonsAreSafeToLogAndWriteWhateverTheInput) {
  std::string error;
  EXPECT_FALSE(ParseJsonChecked("[\"\xff\xfe\x01\"]", &error));
  for (unsigned char c : error) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << error;
  // Text that is not UTF-8 is written with replacement characters instead of throwing.
  Json answer = {{"error", "bad \xff\xfe bytes"}};
  EXPECT_THROW((void)answer.dump(), Json::type_error);
  std::string text = DumpJson(answer);
  EXPECT_EQ(text, "{\"error\":\"bad \xEF\xBF\xBD\xEF\xBF\xBD bytes\"}");
  EXPECT_TRUE(ParseJsonChecked(text));
}

TEST(JsonParse, UniqueKeysWhenAsked) {
  JsonLimits unique;
  unique.uniqueKeys = true;
  struct Case {
    std::string text;
    bool accepted;
  };
  for (const Case& c :
       {Case{R"({"a":1,"b":{"a":2},"c":[{"a":3},{"a":4}]})", true}, Case{R"({"a":1,"a":2})", false},
        Case{R"({"o":{"x":1,"y":2,"x":3}})", false}, Case{R"([{"k":1},{"k":2,"k":2}])", false},
        // The same key after escapes is the same key.
        Case{R"({"ab":1,"a\u0062":2})", false}}) {
    std::string error;
    auto j = ParseJsonChecked(c.text, &error, unique);
    EXPECT_EQ(j.has_value(), c.accepted) << c.text << ": " << error;
    if (!c.accepted) EXPECT_NE(error.find("is given twice in one object"), std::string::npos) << error;
  }
  std::string error;
  EXPECT_FALSE(ParseJsonChecked(R"({"uuid":"x","level":1,"level":2})", &error, unique));
  EXPECT_EQ(error, "the key \"level\" is given twice in one object");
}

TEST(JsonParse, CallersMayNarrowTheLimits) {
  JsonLimits tight;
  tight.maxDepth = 2;
  tight.maxBytes = 10;
  EXPECT_TRUE(ParseJsonChecked("[[1]]", nullptr, tight));
  EXPECT_FALSE(ParseJsonChecked("[[[1]]]", nullptr, tight));
  std::string error;
  EXPECT_FALSE(ParseJsonChecked("[1,2,3,4,5,6]", &error, tight));
  EXPECT_EQ(error, "the text is 13 bytes, over the limit of 10");
}

TEST(JsonParse, FilesAreReadWithinTheLimitsAndNamedInErrors) {
  sw::testing::TempDir dir;
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return dir / name;
  };
  JsonLimits small;
  small.maxBytes = 100;
  small.maxDepth = 3;
  auto ok = ReadJsonFile(write("ok.json", R"({"texts":[1,2]})"), nullptr, small);
  ASSERT_TRUE(ok);
  EXPECT_EQ((*ok)["texts"].size(), 2u);
  struct Bad {
    std::filesystem::path file;
    std::string reason;
  };
  for (const Bad& b :
       {Bad{write("big.json", "[" + std::string(100, ' ') + "]"), "102 bytes, over the limit of 100"},
        Bad{write("deep.json", Nested(4)), "nested deeper than 3 levels at byte 4"},
        Bad{dir / "missing.json", "cannot be read"}}) {
    std::string error;
    EXPECT_FALSE(ReadJsonFile(b.file, &error, small));
    EXPECT_EQ(error.rfind(b.file.string() + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(b.reason), std::string::npos) << error;
  }
}

// A record with a free-form member: the backend client's answers have them, and copying a deep value
// into one recursed once per level.
struct Answer {
  int status = 0;
  Json data;
  SW_RECORD(Answer, status, data)
};

TEST(JsonParse, RecordsAreReadWithinTheLimits) {
  LogCapture log;
  Debug::SetEcho(false);
  std::vector<std::string> problems;
  EXPECT_FALSE(ParseRecord<Answer>(R"({"status":1,"data":)" + Nested(100000) + "}", &problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("nested deeper than 64"), std::string::npos) << problems[0];
  EXPECT_TRUE(log.ContainsError("Answer: the text is not a JSON object (nested deeper than 64"));
  auto shallow = ParseRecord<Answer>(R"({"status":1,"data":)" + Nested(10) + "}");
  ASSERT_TRUE(shallow);
  EXPECT_EQ(shallow->status, 1);
}
}  // namespace
