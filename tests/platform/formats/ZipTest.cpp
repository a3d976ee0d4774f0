#include <gtest/gtest.h>

#include <fstream>

#include "platform/Log.h"
#include "platform/formats/Files.h"
#include "platform/formats/Zip.h"
#include "platform/testing/ServicesTestSupport.h"

using namespace sw;
using sw::testing::TempDir;

namespace {
std::vector<std::string> Tree(const std::filesystem::path& root) {
  std::vector<std::string> out;
  if (!std::filesystem::exists(root)) return out;
  for (auto& e : std::filesystem::recursive_directory_iterator(root))
    out.push_back(e.path().lexically_relative(root).generic_string() + (e.is_directory() ? "/" : ""));
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<uint8_t> Binary(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
  return v;
}
}  // namespace

TEST(Zip, WrittenEntriesReadBackAndFoldersZipUnderTheirName) {
  TempDir dir;
  auto zip = dir / "bundle.zip";
  ZipWriter writer(zip);
  ASSERT_TRUE(writer.AddDirectory("Level 3/v1/"));
  ASSERT_TRUE(writer.AddText("Level 3/v1/Level 3.json", "{\"version\":1}"));
  ASSERT_TRUE(writer.AddFile("Level 3/v1/items.bin", Binary(300000)));
  EXPECT_FALSE(std::filesystem::exists(zip));  // nothing until Close
  ASSERT_TRUE(writer.Close());
  auto reader = ZipReader::Open(zip);
  ASSERT_TRUE(reader);
  ASSERT_EQ(reader->Entries().size(), 3u);
  EXPECT_TRUE(reader->Entries()[0].isDirectory);
  EXPECT_EQ(reader->ReadText("Level 3/v1/Level 3.json"), std::optional<std::string>("{\"version\":1}"));
  EXPECT_EQ(reader->Read("Level 3/v1/items.bin"), std::optional(Binary(300000)));
  EXPECT_FALSE(reader->Read("absent"));

  auto memory = ZipReader::OpenMemory(*Files::ReadBytes(zip));
  ASSERT_TRUE(memory);
  EXPECT_EQ(memory->Entries().size(), 3u);

  auto out = dir / "out";
  ASSERT_TRUE(ExtractZip(zip, out).ok);
  auto zip2 = dir / "again.zip";
  ASSERT_TRUE(ZipWriter::ZipFolder(out / "Level 3", zip2));
  auto out2 = dir / "out2";
  ASSERT_TRUE(ExtractZip(zip2, out2).ok);
  EXPECT_EQ(Tree(out2), Tree(out));
  EXPECT_EQ(Tree(out), (std::vector<std::string>{"Level 3/", "Level 3/v1/", "Level 3/v1/Level 3.json",
                                                 "Level 3/v1/items.bin"}));
}

TEST(Zip, ExtractionReplacesTheTopFolderAndLeavesNoStaging) {
  TempDir dir;
  auto zip = dir / "a.zip";
  ZipWriter writer(zip);
  writer.AddText("pack_2/v1/new.txt", "new");
  ASSERT_TRUE(writer.Close());
  auto out = dir / "data";
  std::filesystem::create_directories(out / "pack_2" / "v1");
  { std::ofstream(out / "pack_2" / "v1" / "stale.txt") << "old"; }
  { std::ofstream(out / "unrelated.txt") << "kept"; }
  auto result = ExtractZip(zip, out);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.extracted, std::vector<std::string>{"pack_2/v1/new.txt"});
  EXPECT_EQ(Tree(out),
            (std::vector<std::string>{"pack_2/", "pack_2/v1/", "pack_2/v1/new.txt", "unrelated.txt"}));
}

TEST(Zip, EntriesThatWouldLandOutsideAreRefusedAndNothingIsWritten) {
  struct Case {
    std::string name;
    bool isLink;
    std::string reason;
  };
  std::vector<Case> cases = {
      {"../evil.txt", false, "\"..\" in path"},  {"Level 1/../../evil.txt", false, "\"..\" in path"},
      {"/tmp/evil.txt", false, "absolute path"}, {"..\\evil.txt", false, "backslash in path"},
      {"C:/evil.txt", false, "drive letter"},    {"Level 1/link", true, "symbolic link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto zip = dir / "bad.zip";
    ZipWriter writer(zip);
    writer.AddText("Level 1/v1/ok.txt", "fine");
    if (c.isLink)
      writer.AddSymlink(c.name, "/etc");
    else
      writer.AddText(c.name, "escaped");
    ASSERT_TRUE(writer.Close()) << writer.Error();
    auto out = dir / "data" / "inside";
    std::filesystem::create_directories(out);
    { std::ofstream(out / "before.txt") << "x"; }
    LogCapture log;
    auto result = ExtractZip(zip, out);
    EXPECT_FALSE(result.ok);
    ASSERT_EQ(result.rejected.size(), 1u);
    EXPECT_EQ(result.rejected[0], c.name + " (" + c.reason + ")");
    EXPECT_TRUE(log.ContainsError(c.name));
    EXPECT_EQ(Tree(out), std::vector<std::string>{"before.txt"});
    EXPECT_EQ(Tree(dir / "data"), (std::vector<std::string>{"inside/", "inside/before.txt"}));
    EXPECT_FALSE(std::filesystem::exists(dir / "evil.txt"));
  }
}

TEST(Zip, DamagedArchivesFailWithoutLeavingPartialFiles) {
  TempDir dir;
  auto good = dir / "good.zip";
  {
    ZipWriter writer(good);
    writer.AddFile("Level 2/v1/a.bin", Binary(200000));
    writer.AddFile("Level 2/v1/b.bin", Binary(200000));
    ASSERT_TRUE(writer.Close());
  }
  auto bytes = *Files::ReadBytes(good);
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  };
  auto truncated = bytes;
  truncated.resize(bytes.size() / 2);
  auto flipped = bytes;
  flipped[bytes.size() / 2] ^= 0x5A;  // inside the second entry's compressed data
  std::vector<Case> cases = {
      {"truncated", truncated}, {"corrupted data", flipped}, {"not a zip", Binary(1000)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto zip = dir / "damaged.zip";
    ASSERT_TRUE(Files::WriteAtomic(zip, c.data));
    auto out = dir / (std::string("out-") + c.name);
    auto result = ExtractZip(zip, out);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    EXPECT_TRUE(Tree(out).empty()) << Tree(out).front();
  }
}
